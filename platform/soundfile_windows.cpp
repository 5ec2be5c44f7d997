// Whether a file is a sound the Windows output plays: a wave file of PCM
// samples, 8 or 16 bits, the formats every Windows sound device takes
// without a codec, read through winmm's own RIFF reader; and holding at
// least one whole frame, since a file cut short plays what it holds.
#include "platform/sound.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>

#include <algorithm>
#include <string>

namespace {

// The KSDATAFORMAT_SUBTYPE_PCM of an extensible format's sub-format.
constexpr GUID kPcmSubFormat = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

bool playablePcm(const WAVEFORMATEXTENSIBLE& f, LONG formatBytes)
{
    const WAVEFORMATEX& w = f.Format;
    bool pcm = w.wFormatTag == WAVE_FORMAT_PCM;
    if (w.wFormatTag == WAVE_FORMAT_EXTENSIBLE)
        pcm = formatBytes >= LONG(sizeof(WAVEFORMATEXTENSIBLE)) && f.SubFormat == kPcmSubFormat;
    return pcm && (w.wBitsPerSample == 8 || w.wBitsPerSample == 16) && w.nChannels >= 1
        && w.nChannels <= 64 && w.nSamplesPerSec > 0
        && w.nBlockAlign == w.nChannels * w.wBitsPerSample / 8;
}

} // namespace

SoundPlayer::Playable SoundPlayer::playable(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Playable::Missing;
    std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    HMMIO mmio = mmioOpenW(file.data(), nullptr, MMIO_READ | MMIO_DENYWRITE);
    if (!mmio)
        return Playable::NotASound;
    bool holdsSound = false;
    MMCKINFO riff {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    MMCKINFO chunk {};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    WAVEFORMATEXTENSIBLE format {};
    if (mmioDescend(mmio, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR
        && mmioDescend(mmio, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR
        && chunk.cksize >= sizeof(PCMWAVEFORMAT)) {
        const LONG formatBytes = LONG(std::min<DWORD>(chunk.cksize, sizeof format));
        if (mmioRead(mmio, reinterpret_cast<HPSTR>(&format), formatBytes) == formatBytes
            && playablePcm(format, formatBytes) && mmioAscend(mmio, &chunk, 0) == MMSYSERR_NOERROR) {
            MMCKINFO data {};
            data.ckid = mmioFOURCC('d', 'a', 't', 'a');
            if (mmioDescend(mmio, &data, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR
                && data.cksize >= format.Format.nBlockAlign) {
                // What the file holds of its samples, however long it says they are.
                char frame[64 * 2];
                const LONG one = format.Format.nBlockAlign;
                holdsSound = mmioRead(mmio, frame, one) == one;
            }
        }
    }
    mmioClose(mmio, 0);
    return holdsSound ? Playable::Yes : Playable::NotASound;
}
