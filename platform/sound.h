#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class SoundOutput;

// Plays the game's wave files without waiting for them. A new sound stops
// the one still playing. Files are looked up by bare name in the program's
// own folders only, never in the current folder; a missing or bad file, or
// no audio device, plays nothing and the game goes on. The output module is
// loaded on the first sound, from the program's own folders too.
class SoundPlayer {
public:
    explicit SoundPlayer(QStringList folders = defaultFolders(),
                         QStringList moduleFolders = defaultModuleFolders());
    ~SoundPlayer();

    void play(const QString& name);

    // Where the file would be played from, or empty when it is not there.
    QString locate(const QString& name) const;

    // Beside the executable, then the installed data folder.
    static QStringList defaultFolders();
    // Beside the executable, then the installed module folder.
    static QStringList defaultModuleFolders();

    // The module file that would give the sound output, or empty.
    QString locateModule() const;

private:
    QStringList folders_;
    QStringList moduleFolders_;
    bool triedModule_ = false;
    std::unique_ptr<SoundOutput> output_;

    SoundOutput* output();
};
