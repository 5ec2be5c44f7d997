#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSoundEffect;

// Plays the game's wave files without waiting for them. A new sound stops
// the one still playing. Files are looked up by bare name in the program's
// own folders only, never in the current folder; a missing or bad file, or
// no audio device, plays nothing and the game goes on.
class SoundPlayer {
public:
    explicit SoundPlayer(QStringList folders = defaultFolders());
    ~SoundPlayer();

    void play(const QString& name);

    // Where the file would be played from, or empty when it is not there.
    QString locate(const QString& name) const;

    // Beside the executable, then the installed data folder.
    static QStringList defaultFolders();

private:
    QStringList folders_;
    std::unique_ptr<QSoundEffect> current_;
};
