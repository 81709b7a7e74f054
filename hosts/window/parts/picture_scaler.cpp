#include "hosts/window/parts/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int AspectWidth = 4;
constexpr int AspectHeight = 3;

// a and b mixed, b taking weight / 256 (0..256) of each of the four bytes.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t keep = 256 - weight;
    uint32_t low = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    uint32_t high = (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
    return low | high;
}

// Rows a and b mixed byte by byte, b taking weight / 256 (0..256) of each.
// A plain loop over bytes with 16-bit arithmetic, which the compiler turns
// into vector code.
void MixBytes(const uint8_t* __restrict a, const uint8_t* __restrict b, uint16_t weight, uint8_t* __restrict out,
              std::size_t count) {
    uint16_t keep = static_cast<uint16_t>(256 - weight);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>((a[i] * keep + b[i] * weight) >> 8);
    }
}

// The chunks of ChunkColumns columns where two picture rows differ.
uint64_t ChangedChunks(const uint8_t* a, const uint8_t* b) {
    static_assert(PictureScaler::ChunkColumns == 8 && PictureScaler::Chunks <= 64 &&
                  PictureWidth % PictureScaler::ChunkColumns == 0);
    uint64_t chunks = 0;
    for (int k = 0; k < PictureScaler::Chunks; ++k) {
        uint64_t p, q;
        std::memcpy(&p, a + k * 8, 8);
        std::memcpy(&q, b + k * 8, 8);
        chunks |= static_cast<uint64_t>(p != q) << k;
    }
    return chunks;
}

constexpr uint64_t AllChunks = PictureScaler::Chunks == 64 ? ~0ull : (1ull << PictureScaler::Chunks) - 1;

}  // namespace

PicturePlace PlacePicture(Scaling scaling, int width, int height) {
    PicturePlace place;
    if (scaling == Scaling::Integer) {
        int mostAcross = std::max(1, width / PictureWidth);
        int mostDown = std::max(1, height / PictureHeight);
        // 4:3 is 1.2 rows of window pixels for each column: as many rows
        // as fit, but no more than the columns allow, then the columns
        // nearest to 4:3 for them.
        int down = std::min(mostDown, (12 * mostAcross + 5) / 10);
        int across = std::min(mostAcross, std::max(1, (10 * down + 6) / 12));
        place.w = across * PictureWidth;
        place.h = down * PictureHeight;
    } else if (static_cast<int64_t>(width) * AspectHeight >= static_cast<int64_t>(height) * AspectWidth) {
        place.h = height;
        place.w = static_cast<int>(static_cast<int64_t>(height) * AspectWidth / AspectHeight);
    } else {
        place.w = width;
        place.h = static_cast<int>(static_cast<int64_t>(width) * AspectHeight / AspectWidth);
    }
    place.w = std::max(place.w, 1);
    place.h = std::max(place.h, 1);
    place.x = (width - place.w) / 2;
    place.y = (height - place.h) / 2;
    return place;
}

int PicturePixelAt(int position, int start, int extent, int pixels) {
    int64_t offset = static_cast<int64_t>(position) - start;
    if (offset < 0) return 0;
    if (offset >= extent) return pixels - 1;
    return static_cast<int>((2 * offset + 1) * pixels / (2 * static_cast<int64_t>(extent)));
}

std::vector<PictureScaler::Tap> PictureScaler::Taps(bool blend, int extent, int pixels) {
    std::vector<Tap> taps(static_cast<std::size_t>(extent));
    for (int o = 0; o < extent; ++o) {
        Tap& tap = taps[static_cast<std::size_t>(o)];
        int first = PicturePixelAt(o, 0, extent, pixels);
        tap.first = tap.second = static_cast<uint16_t>(first);
        // Window pixel o covers [o * pixels, (o + 1) * pixels) of the
        // picture, in units of 1 / extent of a picture pixel.
        int64_t from = static_cast<int64_t>(o) * pixels;
        int64_t to = from + pixels;
        int64_t left = from / extent;
        int64_t right = (to - 1) / extent;
        if (blend && extent >= pixels && right > left) {
            int64_t share = to - right * extent;  // of pixels
            tap.first = static_cast<uint16_t>(left);
            tap.second = static_cast<uint16_t>(right);
            tap.weight = static_cast<uint16_t>((share * 256 + pixels / 2) / pixels);
        }
    }
    return taps;
}

void PictureScaler::Prepare(Scaling scaling, int w, int h) {
    w_ = std::max(w, 1);
    h_ = std::max(h, 1);
    blend_ = scaling == Scaling::Sharp;
    columns_ = Taps(blend_, w_, PictureWidth);
    rows_ = Taps(blend_, h_, PictureHeight);
    firstColumn_.clear();
    mixedColumns_.clear();
    columnFrom_.assign(PictureWidth, w_);
    columnTo_.assign(PictureWidth, 0);
    runFrom_.assign(PictureWidth, 0);
    runTo_.assign(PictureWidth, 0);
    for (std::size_t x = 0; x < columns_.size(); ++x) {
        const Tap& tap = columns_[x];
        firstColumn_.push_back(tap.first);
        if (tap.weight != 0) mixedColumns_.push_back({static_cast<uint16_t>(x), tap.second, tap.weight});
        int here = static_cast<int>(x);
        auto run = static_cast<std::size_t>(tap.first);
        if (runTo_[run] == 0) runFrom_[run] = here;
        runTo_[run] = here + 1;
        for (int c : {static_cast<int>(tap.first), static_cast<int>(tap.second)}) {
            columnFrom_[static_cast<std::size_t>(c)] = std::min(columnFrom_[static_cast<std::size_t>(c)], here);
            columnTo_[static_cast<std::size_t>(c)] = std::max(columnTo_[static_cast<std::size_t>(c)], here + 1);
        }
    }
    longestRun_ = 0;
    everyColumnRuns_ = true;
    for (int c = 0; c < PictureWidth; ++c) {
        auto i = static_cast<std::size_t>(c);
        longestRun_ = std::max(longestRun_, runTo_[i] - runFrom_[i]);
        if (runTo_[i] == 0) everyColumnRuns_ = false;
    }
    // (Fewer window columns than picture columns: one shows none.)
    for (int c = 1; c < PictureWidth; ++c) {
        auto i = static_cast<std::size_t>(c);
        if (columnTo_[i] == 0) {
            columnFrom_[i] = columnTo_[i - 1];
            columnTo_[i] = columnTo_[i - 1];
        }
    }
    // Room past the end for the last run written whole.
    for (auto& line : lines_) line.assign(static_cast<std::size_t>(w_ + longestRun_), 0);
    changed_.assign(PictureHeight, 0);
    haveLast_ = false;
}

// The runs of picture columns first .. last, each written Run window
// columns long from its start, in order: a run shorter than that is
// overwritten by the next, the last spills past its end (into the room the
// lines have there, or into columns nobody reads).
template <int Run>
void PictureScaler::FillRuns(const uint8_t* __restrict source, uint32_t* __restrict line, int first, int last) {
    const uint32_t* __restrict colours = colours_;
    const int* __restrict runFrom = runFrom_.data();
    for (int c = first; c <= last; ++c) {
        uint32_t colour = colours[source[c]];
        uint32_t* out = line + runFrom[c];
        for (int k = 0; k < Run; ++k) out[k] = colour;
    }
}

// Window columns [from, to) of picture row `row` scaled across into line (a
// line of lines_, whose columns outside [from, to) may be overwritten).
void PictureScaler::ScaleRow(int row, uint32_t* __restrict line, int from, int to) {
    const uint8_t* __restrict source = pixels_ + row * PictureWidth;
    const uint32_t* __restrict colours = colours_;
    // Each picture pixel through the colour table once, then written to
    // the window columns that show it.
    int first = firstColumn_[static_cast<std::size_t>(from)];
    int last = firstColumn_[static_cast<std::size_t>(to - 1)];
    switch (everyColumnRuns_ ? longestRun_ : 0) {
    case 1: FillRuns<1>(source, line, first, last); break;
    case 2: FillRuns<2>(source, line, first, last); break;
    case 3: FillRuns<3>(source, line, first, last); break;
    case 4: FillRuns<4>(source, line, first, last); break;
    case 5: FillRuns<5>(source, line, first, last); break;
    case 6: FillRuns<6>(source, line, first, last); break;
    case 7: FillRuns<7>(source, line, first, last); break;
    case 8: FillRuns<8>(source, line, first, last); break;
    default: {
        const int* __restrict runFrom = runFrom_.data();
        const int* __restrict runTo = runTo_.data();
        for (int c = first; c <= last; ++c) {
            uint32_t colour = colours[source[c]];
            int end = std::min(runTo[c], to);
            for (int x = std::max(runFrom[c], from); x < end; ++x) line[x] = colour;
        }
        break;
    }
    }
    // Then the columns on an edge between two picture columns (one an
    // edge at most), each mixed with the one on its right.
    auto mixed = std::lower_bound(mixedColumns_.begin(), mixedColumns_.end(), from,
                                  [](const Tap& tap, int x) { return tap.first < x; });
    for (; mixed != mixedColumns_.end() && mixed->first < to; ++mixed) {
        line[mixed->first] = Mix(line[mixed->first], colours[source[mixed->second]], mixed->weight);
    }
}

template <typename Write>
void PictureScaler::ForEachSpan(uint64_t chunks, Write&& write) const {
    while (chunks != 0) {
        int first = __builtin_ctzll(chunks);
        uint64_t rest = ~(chunks >> first);
        int end = rest == 0 ? 64 : first + __builtin_ctzll(rest);
        if (end >= 64) {
            chunks = 0;
        } else {
            chunks &= ~0ull << end;
        }
        int from = columnFrom_[static_cast<std::size_t>(first * ChunkColumns)];
        int to = columnTo_[static_cast<std::size_t>(end * ChunkColumns - 1)];
        if (from < to) write(from, to);
    }
}

// Picture row `row` scaled across, from the two rows kept or made now: the
// window columns where it or a row next to it changed (all that a window row
// showing it, alone or mixed with a neighbour, writes).
const uint32_t* PictureScaler::Line(int row) {
    for (int i = 0; i < 2; ++i) {
        if (lineRow_[i] == row) return lines_[i].data();
    }
    int slot = nextLine_;
    nextLine_ ^= 1;
    lineRow_[slot] = row;
    uint64_t chunks = 0;
    for (int r = std::max(row - 1, 0); r <= std::min(row + 1, PictureHeight - 1); ++r) {
        chunks |= changed_[static_cast<std::size_t>(r)];
    }
    uint32_t* line = lines_[slot].data();
    ForEachSpan(chunks, [&](int from, int to) { ScaleRow(row, line, from, to); });
    return line;
}

DrawnArea PictureScaler::Draw(const uint8_t* pixels, const uint32_t* colours, uint8_t* target, std::ptrdiff_t pitch) {
    pixels_ = pixels;
    colours_ = colours;
    lineRow_[0] = lineRow_[1] = -1;
    // Which chunks of each picture row hold a change.
    bool all = !haveLast_ || std::memcmp(colours, lastColours_.data(), DacEntries * sizeof(uint32_t)) != 0;
    for (int r = 0; r < PictureHeight; ++r) {
        const uint8_t* now = pixels + r * PictureWidth;
        const uint8_t* before = lastPixels_.data() + r * PictureWidth;
        uint64_t& chunks = changed_[static_cast<std::size_t>(r)];
        if (all) {
            chunks = AllChunks;
        } else if (std::memcmp(now, before, PictureWidth) == 0) {
            chunks = 0;  // (most rows of floor and ceiling)
        } else {
            chunks = ChangedChunks(now, before);
        }
    }
    lastPixels_.assign(pixels, pixels + PictureWidth * PictureHeight);
    lastColours_.assign(colours, colours + DacEntries);
    haveLast_ = true;

    DrawnArea area;
    int areaTo = 0;
    int areaBottom = 0;
    area.x = w_;
    for (int y = 0; y < h_; ++y) {
        uint8_t* row = target + static_cast<std::ptrdiff_t>(y) * pitch;
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        auto a = static_cast<std::size_t>(tap.first);
        auto b = static_cast<std::size_t>(tap.weight == 0 ? tap.first : tap.second);
        uint64_t chunks = changed_[a] | changed_[b];
        if (chunks == 0) continue;  // unchanged: the window row shows it already
        if (areaBottom == 0) area.y = y;
        areaBottom = y + 1;
        const uint8_t* first = reinterpret_cast<const uint8_t*>(Line(tap.first));
        const uint8_t* second = tap.weight == 0 ? nullptr : reinterpret_cast<const uint8_t*>(Line(tap.second));
        ForEachSpan(chunks, [&](int from, int to) {
            area.x = std::min(area.x, from);
            areaTo = std::max(areaTo, to);
            std::size_t offset = static_cast<std::size_t>(from) * sizeof(uint32_t);
            std::size_t bytes = static_cast<std::size_t>(to - from) * sizeof(uint32_t);
            if (second != nullptr) {
                MixBytes(first + offset, second + offset, tap.weight, row + offset, bytes);
            } else {
                std::memcpy(row + offset, first + offset, bytes);
            }
        });
    }
    if (areaBottom > 0) {
        area.w = areaTo - area.x;
        area.h = areaBottom - area.y;
    } else {
        area.x = 0;
    }
    return area;
}

void PictureScaler::DrawPlain(const uint8_t* pixels, const uint32_t* colours, uint8_t* target,
                              std::ptrdiff_t pitch) const {
    for (int y = 0; y < h_; ++y) {
        const Tap& down = rows_[static_cast<std::size_t>(y)];
        auto* out = reinterpret_cast<uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < w_; ++x) {
            const Tap& across = columns_[static_cast<std::size_t>(x)];
            auto shown = [&](int row) {
                const uint8_t* source = pixels + row * PictureWidth;
                uint32_t colour = colours[source[across.first]];
                return across.weight == 0 ? colour : Mix(colour, colours[source[across.second]], across.weight);
            };
            uint32_t top = shown(down.first);
            if (down.weight == 0) {
                out[x] = top;
                continue;
            }
            uint32_t bottom = shown(down.second);
            uint32_t mixed = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t a = (top >> shift) & 0xFF;
                uint32_t b = (bottom >> shift) & 0xFF;
                mixed |= (((a * (256u - down.weight) + b * down.weight) >> 8) & 0xFF) << shift;
            }
            out[x] = mixed;
        }
    }
}
