#pragma once

#include <QString>

#include <stdexcept>

// A failure the program cannot go on from; its text is a whole sentence for the user,
// naming the file and the reason.
class RuntimeError : public std::runtime_error
{
public:
    explicit RuntimeError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Shows the failure in a message box when there is a screen to show it on, and always
// writes the same line to standard error for calling programs and logs.
void ReportRuntimeError(const RuntimeError &error);
