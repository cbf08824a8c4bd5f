// Runs the fuzz target on the files named on the command line, for builds
// without libFuzzer: the seed corpus and the kept regression inputs are
// checked by every test run.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "run_inputs: cannot read %s\n", argv[i]);
            return 1;
        }
        std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    std::printf("run_inputs: %d inputs hold every property\n", argc - 1);
    return 0;
}
