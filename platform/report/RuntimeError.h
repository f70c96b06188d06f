// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

// A failure the program cannot go on from. message() is the line for calling programs
// and logs, naming the file and the reason; sentence() says the same to a person, in
// the message box. Copying one never allocates, so a report made ready in advance can
// still be thrown when memory has run out.
class RuntimeError : public std::runtime_error
{
public:
    explicit RuntimeError(const QString &message, const QString &sentence = {})
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_sentence(sentence.isEmpty() ? message : sentence)
    { }

    const QString &message() const { return m_message; }
    const QString &sentence() const { return m_sentence; }

    // The same failure, reported with how the program is called: for a path that
    // names nothing, which may be a mistake in the command itself.
    RuntimeError withUsageHint() const
    {
        RuntimeError hinted(*this);
        hinted.m_usageHint = true;
        return hinted;
    }
    bool hasUsageHint() const { return m_usageHint; }

private:
    QString m_message;
    QString m_sentence;
    bool m_usageHint = false;
};

// Writes "vorlix: " and the message to standard error as one line, allocating nothing.
void writeRuntimeErrorLine(const RuntimeError &error);
