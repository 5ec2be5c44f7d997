#include "platform/sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

SoundPlayer::SoundPlayer(QStringList folders)
    : folders_(std::move(folders))
{
}

SoundPlayer::~SoundPlayer() = default;

QStringList SoundPlayer::defaultFolders()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    return {exeDir, QDir::cleanPath(exeDir + QStringLiteral("/../" KOLBRIX_DATA_SUBDIR))};
}

QString SoundPlayer::locate(const QString& name) const
{
    // Only a bare file name: a path could reach outside our folders.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u".."
        || name == u".")
        return {};
    for (const QString& folder : folders_) {
        const QFileInfo file(QDir(folder), name);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

void SoundPlayer::play(const QString& name)
{
    if (current_)
        current_->stop();
    const QString path = locate(name);
    if (path.isEmpty())
        return;
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(path));
    // QSoundEffect loads asynchronously; play() before the load completes
    // starts the sound as soon as it is ready.
    effect->play();
    current_ = std::move(effect);
}
