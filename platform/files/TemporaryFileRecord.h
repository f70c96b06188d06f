// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <optional>

// The temporary file a save has beside the picture (the program saves one picture, so
// the record holds one file), known to whatever ends the program early, so that the end
// leaves the folder as if the save had never begun, or with the new picture whole once
// the rename has made it the file.
//
// The save creates and renames the file only while it holds the record; the ending
// takes the record for good before it removes the file, so that neither can happen
// after it has looked. Taking the record and ending the saves are safe in a signal
// handler: a crash or an abort in any thread ends through them too.
class TemporaryFileRecord
{
public:
    // A lock a signal handler may take: a flag, no system object. It is only ever held
    // across a single system call, so a waiter spins, yielding, for that long.
    class Lock
    {
    public:
        void lock();
        bool try_lock();
        void unlock();

    private:
        std::atomic_flag m_taken = ATOMIC_FLAG_INIT;
    };

    // Held across the creation of the file and across its rename, each a single system call.
    static std::unique_lock<Lock> hold();

    // Under hold(): the name about to be created in the folder, before it exists.
    static void note(int folder, const QByteArray &name);
    // Under hold(): the noted file took the picture's place.
    static void renamed();
    // Under hold(): the noted file is gone, or never came to be.
    static void forget();

    // Under hold(): the Trash entry that is to keep the old picture, its info file
    // (name + ".trashinfo" in infoFolder) about to be created, before it exists.
    static void noteTrashEntry(int infoFolder, int filesFolder, const QByteArray &name);
    // Under hold(): the old picture is linked as name in filesFolder.
    static void trashLinked();
    // Under hold(): the entry never came to be, or stays for good.
    static void forgetTrashEntry();
    // Under hold(): removes what there is of the entry, its file first, and forgets it.
    static void removeTrashEntry();

    // What the ending found.
    enum class Ending {
        NothingWritten, // no save had reached the file, or its file is removed now
        Saved, // the new picture had already taken the old one's place
    };
    // Takes the record for ever, removes a noted file that was not renamed and, with
    // it, the Trash entry of a picture that was not replaced, and says which of the two
    // the folder holds. For the end of the program only: no save can create or rename a
    // file afterwards.
    static Ending endSaves();
    // The same for an end that may come after another ending has already taken the
    // record, from the same thread (an exit, a crash met while a crash is ending): then
    // there is nothing left to do, and nothing is returned. A crash may also come while
    // this very thread holds the record, which it would never let go: the record is
    // waited for a second at most.
    static std::optional<Ending> endSavesUnlessEnded();
    // Keeps a record taken with hold() for ever, as an ending does.
    static void keepForGood(std::unique_lock<Lock> held);
};
