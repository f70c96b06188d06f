#pragma once

#include <QString>

#include <functional>

class PictureLoading;
class frmVorlix;

// Start-up and the dialog's life: loads the picture named by the command-line text
// into the dialog, shows it, and runs it until it ends. Returns the exit status: 1
// when the picture cannot be loaded (reported as the platform reports failures),
// else what the dialog ends with. whenShown runs once the window is up.
int RunDialog(frmVorlix &form, const QString &commandLine, const std::function<void()> &whenShown = {});

// The same with the picture already being read, from before the form was built.
int RunDialog(frmVorlix &form, PictureLoading &picture, const std::function<void()> &whenShown = {});
