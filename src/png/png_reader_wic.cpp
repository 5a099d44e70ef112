// PNG pictures on Windows, through the Windows Imaging Component (WIC), the
// system's own decoder: carrelune.exe links no decoder and stays one file.
//
// WIC does the decoding (inflate, filters, interlacing, palettes, tRNS).
// Before it is handed the file, one pass over the chunk framing makes the
// Windows program refuse and accept what the Linux one (libspng, which
// reads the file up to IEND) refuses and accepts, because WIC is less
// strict and differs between Windows versions:
//
//   - the 8-byte signature, then IHDR first, 13 bytes long;
//   - every chunk length at most 2^31 - 1, every chunk whole, up to IEND: a
//     file that ends before IEND is refused, cut short anywhere;
//   - the CRC of every critical chunk (IHDR, PLTE, IDAT, IEND): WIC as Wine
//     runs it does not check them, libspng refuses a file where one is wrong;
//   - an ancillary chunk whose CRC is wrong is skipped by libspng; the only
//     one that changes cells is tRNS, so its alpha is then ignored here;
//   - the size from IHDR: zero, or over 2^31 - 1, is a damaged file; over
//     999 pixels a side is too large. Both are decided here, before WIC sets
//     aside any pixel memory (it decodes the whole image when the frame is
//     opened).
//
// The pass decodes nothing: it follows chunk lengths, computes CRCs and
// reads IHDR's width, height and colour type; what the chunks hold is WIC's.
//
// Pixels: WIC gives each frame in its stored format. The 16-bit ones (grey,
// RGB, RGBA) are copied as they are, so that samples keep their full
// precision; every other one is converted to 8-bit BGRA, which is exact for
// depths of 8 bits or fewer (a d-bit sample becomes s * 255 / (2^d - 1)).
// Converting 16-bit samples to 8 bits would round them, and WIC as Wine runs
// it cannot convert to 64-bit RGBA. BGRA rather than RGBA: Windows 7's WIC
// has no 32-bit RGBA format, and these four exist since Windows Vista.
//
// COM is initialised by the program's entry point (src/platform/win32.cpp),
// which the open-file dialog needs as well.
#include "png/png_reader.h"

#include <windows.h>
#include <wincodec.h>

#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bmp/bmp_reader.h"
#include "core/texts.h"

// The CRC-32 of PNG chunks (ISO 3309, the one zlib computes), exported by
// ntdll, which every Windows process has loaded. Continues from initial over
// length bytes.
extern "C" __declspec(dllimport) DWORD WINAPI RtlComputeCrc32(DWORD initial, const BYTE* data, INT length);

namespace {

constexpr std::uint32_t max_chunk_length = 0x7FFFFFFFu;
// Cell size rule of the BMP reader: larger pictures get 12-pixel cells.
constexpr std::uint32_t small_picture_side = 99;

constexpr std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::uint32_t read_be32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool read_exactly(std::FILE* file, void* buffer, std::size_t size)
{
    return std::fread(buffer, 1, size, file) == size;
}

// What the pass over the framing found.
struct Framing {
    std::string_view refusal;   // empty: hand the file to WIC
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool ignore_alpha = false;  // a tRNS chunk with a wrong CRC, skipped
};

// Reads the chunk data after an 8-byte chunk header, and its CRC, in blocks
// of one buffer whatever the length. Returns false when the file ends first;
// sets crc_ok otherwise. The first keep_size bytes of data go into keep.
bool read_chunk_rest(std::FILE* file, const std::uint8_t* header, std::uint32_t length, bool& crc_ok,
                     std::uint8_t* keep, std::size_t keep_size)
{
    static_assert(sizeof(DWORD) == 4);
    DWORD crc = RtlComputeCrc32(0, header + 4, 4);
    std::uint8_t block[65536];
    std::uint32_t done = 0;
    while (done < length) {
        const std::uint32_t count = length - done < sizeof block ? length - done : sizeof block;
        if (!read_exactly(file, block, count))
            return false;
        if (done < keep_size)
            std::memcpy(keep + done, block, keep_size - done < count ? keep_size - done : count);
        crc = RtlComputeCrc32(crc, block, static_cast<INT>(count));
        done += count;
    }
    std::uint8_t stored[4];
    if (!read_exactly(file, stored, 4))
        return false;
    crc_ok = read_be32(stored) == crc;
    return true;
}

Framing check_framing(std::FILE* file)
{
    Framing framing;
    std::uint8_t signature[8];
    if (!read_exactly(file, signature, 8) || std::memcmp(signature, png_signature, 8) != 0)
        return {texts::not_a_png};
    std::uint8_t colour_type = 0;
    for (bool first = true;; first = false) {
        std::uint8_t header[8];
        if (!read_exactly(file, header, 8))
            return {texts::not_a_png};
        const std::uint32_t length = read_be32(header);
        const bool ihdr = std::memcmp(header + 4, "IHDR", 4) == 0;
        const bool critical = (header[4] & 0x20) == 0;
        if (length > max_chunk_length)
            return {texts::not_a_png};
        if (first != ihdr || (ihdr && length != 13))
            return {texts::not_a_png};
        std::uint8_t ihdr_data[13];
        bool crc_ok = false;
        if (!read_chunk_rest(file, header, length, crc_ok, ihdr_data, ihdr ? sizeof ihdr_data : 0))
            return {texts::not_a_png};
        if (critical && !crc_ok)
            return {texts::not_a_png};
        if (ihdr) {
            // IHDR: width, height (4 bytes each), bit depth, colour type, ...
            framing.width = read_be32(ihdr_data);
            framing.height = read_be32(ihdr_data + 4);
            colour_type = ihdr_data[9];
            if (framing.width > small_picture_side || framing.height > small_picture_side) {
                cell_width = 12;
                cell_height = 12;
            }
            if (framing.width == 0 || framing.height == 0 || framing.width > max_chunk_length ||
                framing.height > max_chunk_length)
                return {texts::not_a_png};
            if (framing.width > static_cast<std::uint32_t>(max_picture_side) ||
                framing.height > static_cast<std::uint32_t>(max_picture_side))
                return {texts::too_large};
        } else if (!crc_ok && std::memcmp(header + 4, "tRNS", 4) == 0) {
            // Grey, RGB and palette pictures have no other alpha than tRNS.
            framing.ignore_alpha = colour_type == 0 || colour_type == 2 || colour_type == 3;
        }
        if (std::memcmp(header + 4, "IEND", 4) == 0)
            return framing;
    }
}

// Releases a COM interface when it goes out of scope.
template <typename Interface>
struct Released {
    Interface* pointer = nullptr;
    ~Released()
    {
        if (pointer != nullptr)
            pointer->Release();
    }
    Interface* operator->() const { return pointer; }
};

// How the frame's pixels are copied out: the format asked for, bytes and
// channels per pixel, and the width of a sample.
struct PixelLayout {
    WICPixelFormatGUID format;
    std::uint32_t channels;   // 1 grey, 3 RGB, 4 RGBA or BGRA
    bool sixteen_bits;        // 16-bit RGB order; 8-bit samples are BGRA
};

PixelLayout layout_of(const WICPixelFormatGUID& stored)
{
    if (IsEqualGUID(stored, GUID_WICPixelFormat16bppGray))
        return {stored, 1, true};
    if (IsEqualGUID(stored, GUID_WICPixelFormat48bppRGB))
        return {stored, 3, true};
    if (IsEqualGUID(stored, GUID_WICPixelFormat64bppRGBA))
        return {stored, 4, true};
    return {GUID_WICPixelFormat32bppBGRA, 4, false};
}

// Cell of one pixel of a row copied in the given layout: 1 filled, 0 empty.
std::uint8_t cell_of(const std::uint8_t* row, std::uint32_t x, const PixelLayout& layout, bool ignore_alpha)
{
    std::uint32_t sample[4] = {0, 0, 0, 0};
    const std::uint32_t max = layout.sixteen_bits ? 65535 : 255;
    for (std::uint32_t c = 0; c < layout.channels; ++c) {
        if (layout.sixteen_bits) {
            std::uint16_t value;   // WIC's 16-bit samples are in the machine's order
            std::memcpy(&value, row + 2 * (static_cast<std::size_t>(x) * layout.channels + c), 2);
            sample[c] = value;
        } else {
            sample[c] = row[static_cast<std::size_t>(x) * layout.channels + c];
        }
    }
    const bool blue_first = !layout.sixteen_bits;
    const std::uint32_t red = blue_first ? sample[2] : sample[0];
    const std::uint32_t green = layout.channels >= 3 ? sample[1] : red;
    const std::uint32_t blue = layout.channels == 1 ? red : blue_first ? sample[0] : sample[2];
    const std::uint32_t alpha = layout.channels == 4 && !ignore_alpha ? sample[3] : max;
    return is_light_png_pixel(red, green, blue, alpha, max) ? 0 : 1;
}

// Decodes the checked file through WIC into the record. Returns the refusal,
// or an empty view.
std::string_view decode(Nonogram& nonogram, const std::filesystem::path& path, const Framing& framing)
{
    Released<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&factory.pointer));
    assert(result != CO_E_NOTINITIALIZED && "COM is initialised at start-up");
    if (FAILED(result))
        return texts::not_a_png;
    Released<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream.pointer)) ||
        FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_READ)))
        return texts::cannot_open;
    // The PNG decoder itself, not whichever decoder claims the file.
    Released<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder.pointer)) ||
        FAILED(decoder->Initialize(stream.pointer, WICDecodeMetadataCacheOnDemand)))
        return texts::not_a_png;
    Released<IWICBitmapFrameDecode> frame;
    UINT width = 0;
    UINT height = 0;
    WICPixelFormatGUID stored;
    if (FAILED(decoder->GetFrame(0, &frame.pointer)) || FAILED(frame->GetSize(&width, &height)) ||
        FAILED(frame->GetPixelFormat(&stored)) || width != framing.width || height != framing.height)
        return texts::not_a_png;

    const PixelLayout layout = layout_of(stored);
    Released<IWICFormatConverter> converter;
    IWICBitmapSource* source = frame.pointer;
    if (!IsEqualGUID(layout.format, stored)) {
        if (FAILED(factory->CreateFormatConverter(&converter.pointer)) ||
            FAILED(converter->Initialize(frame.pointer, layout.format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                         WICBitmapPaletteTypeCustom)))
            return texts::not_a_png;
        source = converter.pointer;
    }

    // Both sides are at most 999 here, so no size overflows.
    const std::size_t stride = static_cast<std::size_t>(width) * layout.channels * (layout.sixteen_bits ? 2 : 1);
    std::vector<std::uint8_t> row(stride);
    nonogram.width = static_cast<std::int32_t>(width);
    nonogram.height = static_cast<std::int32_t>(height);
    nonogram.cells = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(width) * height);
    for (UINT y = 0; y < height; ++y) {
        const WICRect rect = {0, static_cast<INT>(y), static_cast<INT>(width), 1};
        if (FAILED(source->CopyPixels(&rect, static_cast<UINT>(stride), static_cast<UINT>(stride), row.data()))) {
            release(nonogram);
            nonogram = Nonogram{};
            return texts::not_a_png;
        }
        std::uint8_t* cells = nonogram.cells.get() + static_cast<std::size_t>(y) * width;
        for (UINT x = 0; x < width; ++x)
            cells[x] = cell_of(row.data(), x, layout, framing.ignore_alpha);
    }
    return {};
}

} // namespace

std::string_view read_png_picture(Nonogram& nonogram, const std::filesystem::path& path)
{
    release(nonogram);
    nonogram = Nonogram{};
    Framing framing;
    {
        std::unique_ptr<std::FILE, FileCloser> file(_wfopen(path.c_str(), L"rb"));
        if (!file)
            return texts::cannot_open;
        framing = check_framing(file.get());
    }
    if (!framing.refusal.empty())
        return framing.refusal;
    return decode(nonogram, path, framing);
}
