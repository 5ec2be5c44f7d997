// kolbrix-sounds OUTDIR: writes the game's two WAV files into OUTDIR.
#include "synth.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kolbrix-sounds OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const struct {
        const char* name;
        synth::Signal (*make)();
    } sounds[] = {{"Sonrotation.wav", synth::reelSpin}, {"Songain.wav", synth::winJingle}};
    for (const auto& sound : sounds) {
        const std::string path = dir + "/" + sound.name;
        if (!synth::writeFile(path, synth::toWav(sound.make()))) {
            std::fprintf(stderr, "kolbrix-sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
