// Floor (a) for a conversion: one read of the deck and std::from_chars over
// every number in it, with no model built.
//   floor_parse deck.inp
// Prints: seconds, bytes, numbers parsed.

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// The clock starts before the open, so the measured time covers opening, allocation, reading and
// scanning. One pass moves p from field to field: numeric fields are parsed and counted, name
// fields are skipped, and separators are stepped over.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: floor_parse deck.inp\n");
        return 1;
    }
    auto const start = std::chrono::steady_clock::now();

    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::perror(argv[1]);
        return 1;
    }
    // Seeking to the end gives the byte count for a single allocation and a single read; binary
    // mode keeps that count equal to the bytes read.
    in.seekg(0, std::ios::end);
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));

    std::uint64_t numbers = 0;
    double checksum = 0.0;
    char const* p = text.data();
    char const* const end = p + text.size();
    while (p < end)
    {
        char const c = *p;
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')
        {
            char const* q = p;
            while (q < end && *q != ',' && *q != '\n' && *q != '\r' && *q != ' ')
                ++q;
            // A sign and digits alone make an integer; a decimal point or an exponent sends the
            // field to the double branch, so "12" and "12." take different paths.
            bool integer = true;
            for (char const* r = (*p == '-' || *p == '+') ? p + 1 : p; r < q; ++r)
                integer = integer && *r >= '0' && *r <= '9';
            if (integer)
            {
                std::uint64_t v = 0;
                // std::from_chars rejects a leading plus sign, so it is stepped over first.
                std::from_chars(*p == '+' ? p + 1 : p, q, v);
                // Feeding each result into the printed checksum keeps the optimizer from dropping
                // the parsing that is being timed.
                checksum += static_cast<double>(v & 1);
            }
            else
            {
                double v = 0;
                std::from_chars(*p == '+' ? p + 1 : p, q, v);
                checksum += v;
            }
            ++numbers;
            p = q;
        }
        else if (c == '*' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        {
            // Skipping the whole field keeps digits inside names, such as those of C3D8, from
            // being counted as numbers.
            while (p < end && *p != ',' && *p != '\n')
                ++p; // keyword or name field
        }
        else
        {
            ++p;
        }
    }
    auto const seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %zu %llu\n", seconds, text.size(), static_cast<unsigned long long>(numbers));
    std::fprintf(stderr, "checksum %g\n", checksum);
    return 0;
}
