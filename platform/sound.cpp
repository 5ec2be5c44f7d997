#include "platform/sound.h"

#include "platform/soundoutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

const QString kModuleFile = QStringLiteral("kolbrix-sound.so");

QString firstFileIn(const QStringList& folders, const QString& name)
{
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder), name);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

} // namespace

SoundPlayer::SoundPlayer(QStringList folders, QStringList moduleFolders)
    : folders_(std::move(folders))
    , moduleFolders_(std::move(moduleFolders))
{
}

SoundPlayer::~SoundPlayer() = default;

QStringList SoundPlayer::defaultFolders()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    return {exeDir, QDir::cleanPath(exeDir + QStringLiteral("/../" KOLBRIX_DATA_SUBDIR))};
}

QStringList SoundPlayer::defaultModuleFolders()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    return {exeDir, QDir::cleanPath(exeDir + QStringLiteral("/../" KOLBRIX_MODULE_SUBDIR))};
}

QString SoundPlayer::locate(const QString& name) const
{
    // Only a bare file name: a path could reach outside our folders.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u".."
        || name == u".")
        return {};
    return firstFileIn(folders_, name);
}

QString SoundPlayer::locateModule() const
{
    return firstFileIn(moduleFolders_, kModuleFile);
}

SoundOutput* SoundPlayer::output()
{
    if (triedModule_)
        return output_.get();
    triedModule_ = true;
    const QString path = locateModule();
    if (path.isEmpty()) {
        qWarning("Kolbrix: no sound output module (%s); the game plays on silently",
                 qPrintable(kModuleFile));
        return nullptr;
    }
    // Never unloaded: the output it makes lives until the program ends.
    QLibrary module(path);
    auto create = reinterpret_cast<CreateSoundOutput>(module.resolve(KOLBRIX_SOUND_ENTRY));
    if (!create) {
        qWarning("Kolbrix: cannot use %s: %s", qPrintable(path), qPrintable(module.errorString()));
        return nullptr;
    }
    output_.reset(create());
    return output_.get();
}

void SoundPlayer::play(const QString& name)
{
    const QString path = locate(name);
    SoundOutput* out = output();
    if (!out)
        return;
    // An empty path still stops the sound under way, as a new sound would.
    out->play(path);
}
