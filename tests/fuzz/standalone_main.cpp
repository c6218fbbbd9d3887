// Runs a libFuzzer target where libFuzzer is missing: first on every file given on the command
// line (a folder stands for the files in it), then on random variations of them. Understands the
// libFuzzer options -runs=N (random inputs after the files; 0 replays the files only),
// -max_total_time=S and -seed=N, and -dict=FILE for tokens to splice in; ignores other options.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The fuzz target this runner is linked with supplies this function; it is called once per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

using Bytes = std::string;

Bytes readAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // This reads the file whole and in binary mode, so no line end is altered; an unreadable path
    // gives an empty input.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The quoted tokens of a libFuzzer dictionary, with \xNN, \\ and \" decoded.
std::vector<Bytes> readDictionary(const std::filesystem::path &path)
{
    std::vector<Bytes> tokens;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        // Comments, empty lines and lines without two quotes are skipped; the token is what lies
        // between the first and the last quote, so a name before "=" is dropped.
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open)
            continue;
        Bytes token;
        for (auto i = open + 1; i < close; ++i) {
            // \xNN needs two more characters before the closing quote; i += 3 plus the loop's step
            // moves past all four, so "a\x41" gives "aA".
            if (line[i] == '\\' && i + 1 < close && line[i + 1] == 'x' && i + 3 < close) {
                token += char(std::stoi(line.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else if (line[i] == '\\' && i + 1 < close) {
                token += line[++i];
            } else {
                token += line[i];
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

void run(const Bytes &input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
}

class Mutator
{
public:
    Mutator(uint64_t seed, std::vector<Bytes> tokens)
        : m_random(seed)
        , m_tokens(std::move(tokens))
    {
        // Line ends, both section headers in two letter cases, a blank, "=" and "#" are added to
        // the dictionary's tokens, so they are available even when no -dict is given.
        for (const char *token : {"\n", "\r\n", "\r", "[sdl]", "[render]", "[SDL]", "[Render]", " ", "=", "#"})
            m_tokens.emplace_back(token);
    }

    Bytes mutate(Bytes input, const std::vector<Bytes> &corpus)
    {
        // One to four mutations are applied in a row to each copy of the input.
        const int steps = 1 + int(below(4));
        for (int i = 0; i < steps; ++i)
            mutateOnce(input, corpus);
        return input;
    }

private:
    // This returns a number from 0 to n-1, and 0 when n is 0, so an empty input or list never
    // leads to a division by zero.
    size_t below(size_t n) { return n == 0 ? 0 : size_t(m_random() % n); }

    void mutateOnce(Bytes &input, const std::vector<Bytes> &corpus)
    {
        // at runs from 0 to the size, end included, so an insertion can also append.
        const size_t at = below(input.size() + 1);
        switch (below(6)) {
        case 0: // a random byte
            if (!input.empty())
                input[below(input.size())] = char(below(256));
            break;
        case 1:
            input.insert(at, 1, char(below(256)));
            break;
        case 2:
            input.insert(at, m_tokens[below(m_tokens.size())]);
            break;
        case 3: // cut a piece out
            // This erases between none and all of the bytes from at to the end.
            input.erase(at, below(input.size() - at + 1));
            break;
        case 4: // repeat a piece
            if (at < input.size())
                input.insert(below(input.size() + 1), input.substr(at, below(input.size() - at) + 1));
            break;
        case 5: // a piece of another input
            if (!corpus.empty()) {
                const Bytes &other = corpus[below(corpus.size())];
                const size_t from = below(other.size() + 1);
                // This inserts a piece, possibly empty, of a random corpus input.
                input.insert(at, other.substr(from, below(other.size() - from + 1)));
            }
            break;
        }
        // Inputs are capped at 8192 bytes so that repeated insertions cannot grow them without
        // bound.
        if (input.size() > 8192)
            input.resize(8192);
    }

    std::mt19937_64 m_random;
    std::vector<Bytes> m_tokens;
};

} // namespace

int main(int argc, char **argv)
{
    long long runs = 100000;
    double maxSeconds = 0;
    uint64_t seed = std::random_device()();
    std::vector<Bytes> corpus;
    std::vector<Bytes> tokens;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&arg](const char *option) { return arg.substr(std::string(option).size()); };
        // rfind from position 0 matches only a prefix; "-runs=0", for example, leaves only the
        // replay of the files.
        if (arg.rfind("-runs=", 0) == 0) {
            runs = std::stoll(value("-runs="));
        } else if (arg.rfind("-max_total_time=", 0) == 0) {
            maxSeconds = std::stod(value("-max_total_time="));
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = std::stoull(value("-seed="));
        } else if (arg.rfind("-dict=", 0) == 0) {
            tokens = readDictionary(value("-dict="));
        } else if (arg.rfind("-", 0) == 0) {
            continue;
        } else if (std::filesystem::is_directory(arg)) {
            // Only the regular files directly in the folder are read; its subfolders are not.
            for (const auto &entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file())
                    corpus.push_back(readAll(entry.path()));
            }
        } else {
            corpus.push_back(readAll(arg));
        }
    }

    for (const Bytes &input : corpus)
        run(input);
    std::printf("replayed %zu inputs\n", corpus.size());

    Mutator mutator(seed, tokens);
    const auto start = std::chrono::steady_clock::now();
    long long done = 0;
    for (; done < runs; ++done) {
        // The clock is read only every 256 runs, at done 0, 256, 512 and so on, which keeps the
        // time check cheap.
        if (maxSeconds > 0 && (done & 0xff) == 0
            && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= maxSeconds)
            break;
        // The bases cycle through the corpus in order; with no corpus, each run mutates an empty
        // input.
        const Bytes base = corpus.empty() ? Bytes() : corpus[done % corpus.size()];
        run(mutator.mutate(base, corpus));
    }
    // This line is reached only if no input ended the process.
    std::printf("ran %lld random inputs (seed %llu) without a finding\n", done, (unsigned long long)seed);
    return 0;
}
