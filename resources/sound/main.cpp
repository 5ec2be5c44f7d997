// kolbrix-sounds SPIN WIN: writes the game's spin sound to the file SPIN and
// its win sound to the file WIN. The build names the two files.
#include "synth.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kolbrix-sounds SPIN.wav WIN.wav\n");
        return 2;
    }
    const struct {
        const char* path;
        synth::Signal (*make)();
    } sounds[] = {{argv[1], synth::reelSpin}, {argv[2], synth::winJingle}};
    for (const auto& sound : sounds) {
        if (!synth::writeFile(sound.path, synth::toWav(sound.make()))) {
            std::fprintf(stderr, "kolbrix-sounds: cannot write %s\n", sound.path);
            return 1;
        }
    }
    return 0;
}
