// Whether a file is a sound the Linux output plays. libcanberra reads only
// PCM wave files of 8 or 16 bits and Ogg Vorbis, and cannot tell without a
// sound server whether it would read one; libsndfile (which the server's
// client library uses too) reads the file here, and what it finds is held
// to those formats.
#include "platform/sound.h"

#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

SoundPlayer::Playable SoundPlayer::playable(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Playable::Missing;
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return Playable::NotASound;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int minor = info.format & SF_FORMAT_SUBMASK;
    const bool readable = (major == SF_FORMAT_WAV
                           && (minor == SF_FORMAT_PCM_U8 || minor == SF_FORMAT_PCM_16))
        || (major == SF_FORMAT_OGG && minor == SF_FORMAT_VORBIS);
    // A file cut short plays what it holds; one with no sound in it, none.
    short frame[64];
    const bool holdsSound = readable && info.channels >= 1 && info.channels <= 64
        && info.samplerate > 0 && info.frames > 0 && sf_readf_short(file, frame, 1) == 1;
    sf_close(file);
    return holdsSound ? Playable::Yes : Playable::NotASound;
}
