// Stands in for the emulator in the tests that start it: copied into an emulator folder under the
// emulator's file name, it writes the folder it runs in and each of its arguments, one a line, in
// UTF-8 to "record" beside itself, and exits. The record appears whole or not at all.

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

#ifdef _WIN32
using Char = wchar_t;
#else
using Char = char;
#endif

std::string utf8(const std::filesystem::path &path)
{
    return path.u8string();
}

} // namespace

#ifdef _WIN32
int wmain(int argc, Char *argv[])
#else
int main(int argc, Char *argv[])
#endif
{
    const std::filesystem::path self(argv[0]);
    const std::filesystem::path record = self.parent_path() / "record";
    std::filesystem::path part = record;
    part += ".part";

    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error)
        return 2;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << utf8(folder) << '\n';
        for (int i = 1; i < argc; ++i)
            out << utf8(std::filesystem::path(argv[i])) << '\n';
        if (!out.flush())
            return 3;
    }
    std::filesystem::rename(part, record, error);
    return error ? 4 : 0;
}
