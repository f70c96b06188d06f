// SPDX-License-Identifier: GPL-3.0-or-later
#include "CodecSupply.h"

#include "CodecModuleEntry.h"
#include "FormatSignatures.h"
#include "ModuleFolder.h"

#include <QFile>
#include <QFileInfo>

#include <map>
#include <mutex>
#include <new>

#include <dlfcn.h>
#include <locale.h>

namespace {

// The loader's words for a segment it could not map or memory it could not get: under
// a limit on the address space, the module's libraries do not fit.
bool saysMemoryRanOut(const QString &loaderSays)
{
    for (const char *words :
         {"failed to map segment", "cannot map zero-fill pages", "cannot allocate memory", "out of memory"}) {
        if (loaderSays.contains(QLatin1String(words), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// While one lives, this thread's messages are the C locale's: the loader's words, which
// glibc would translate, can then be recognised, and go into the English report line.
class UntranslatedMessages
{
public:
    UntranslatedMessages()
        : m_c(::newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
        , m_was(m_c ? ::uselocale(m_c) : locale_t(nullptr))
    { }
    ~UntranslatedMessages()
    {
        if (!m_c)
            return;
        ::uselocale(m_was);
        ::freelocale(m_c);
    }
    UntranslatedMessages(const UntranslatedMessages &) = delete;
    UntranslatedMessages &operator=(const UntranslatedMessages &) = delete;

private:
    locale_t m_c;
    locale_t m_was;
};

const PictureCodec &opened(const FormatSignature &signature)
{
    const QString folder = moduleFolder();
    const QString module = folder + QStringLiteral("/vorlix-codec-%1.so").arg(QLatin1String(signature.module));
    if (folder.isEmpty() || !QFileInfo(module).isFile())
        throw CodecUnavailable(true, module, {});
    const UntranslatedMessages untranslated;
    // Every symbol bound now, so that a module missing one fails here and not in the
    // middle of a read; its own symbols kept from the other modules and the program.
    void *handle = ::dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        QString loaderSays = QString::fromLocal8Bit(::dlerror());
        if (saysMemoryRanOut(loaderSays))
            throw std::bad_alloc();
        // The module is named beside the loader's words already.
        if (const QString named = module + QLatin1String(": "); loaderSays.startsWith(named))
            loaderSays.remove(0, named.size());
        throw CodecUnavailable(false, module, loaderSays);
    }
    // A module that gave its codec is never closed: the pictures it read hold its
    // code's variants.
    const auto entry = reinterpret_cast<CodecModuleEntry *>(::dlsym(handle, CodecModuleEntryName));
    if (!entry) {
        ::dlclose(handle);
        throw CodecUnavailable(false, module, QStringLiteral("it is not a codec of Vorlix"));
    }
    const PictureCodec *codec = entry(VORLIX_VERSION);
    if (!codec) {
        ::dlclose(handle);
        throw CodecUnavailable(false, module, QStringLiteral("it belongs to another version of Vorlix"));
    }
    if (codec->format() != signature.format)
        throw CodecUnavailable(false, module, QStringLiteral("it holds the codec of another format"));
    return *codec;
}

} // namespace

const PictureCodec &suppliedCodec(PictureFormat format)
{
    // The picture is read on the dialog's thread, saved on the job's.
    static std::mutex opening;
    static std::map<PictureFormat, const PictureCodec *> codecs;
    const FormatSignature &signature = signatureOf(format);
    const std::lock_guard lock(opening);
    if (const auto found = codecs.find(format); found != codecs.end())
        return *found->second;
    const PictureCodec &codec = opened(signature);
    codecs.emplace(format, &codec);
    return codec;
}
