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

// The first and last columns where two picture rows that differ differ,
// eight at a time.
int FirstDifference(const uint8_t* a, const uint8_t* b) {
    int x = 0;
    for (; x + 8 <= PictureWidth; x += 8) {
        uint64_t p, q;
        std::memcpy(&p, a + x, 8);
        std::memcpy(&q, b + x, 8);
        if (p != q) break;
    }
    while (a[x] == b[x]) ++x;
    return x;
}

int LastDifference(const uint8_t* a, const uint8_t* b) {
    int x = PictureWidth;
    for (; x >= 8; x -= 8) {
        uint64_t p, q;
        std::memcpy(&p, a + x - 8, 8);
        std::memcpy(&q, b + x - 8, 8);
        if (p != q) break;
    }
    --x;
    while (a[x] == b[x]) --x;
    return x;
}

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
    for (auto& line : lines_) line.assign(static_cast<std::size_t>(w_), 0);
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
    // (Fewer window columns than picture columns: one shows none.)
    for (int c = 1; c < PictureWidth; ++c) {
        auto i = static_cast<std::size_t>(c);
        if (columnTo_[i] == 0) {
            columnFrom_[i] = columnTo_[i - 1];
            columnTo_[i] = columnTo_[i - 1];
        }
    }
    changedFrom_.assign(PictureHeight, 0);
    changedTo_.assign(PictureHeight, 0);
    haveLast_ = false;
}

// Window columns [from, to) of picture row `row` scaled across into line.
void PictureScaler::ScaleRow(int row, uint32_t* __restrict line, int from, int to) {
    const uint8_t* __restrict source = pixels_ + row * PictureWidth;
    const uint32_t* __restrict colours = colours_;
    // Each picture pixel through the colour table once, then written to
    // the window columns that show it.
    const int* __restrict runFrom = runFrom_.data();
    const int* __restrict runTo = runTo_.data();
    int last = firstColumn_[static_cast<std::size_t>(to - 1)];
    for (int c = firstColumn_[static_cast<std::size_t>(from)]; c <= last; ++c) {
        uint32_t colour = colours[source[c]];
        int end = std::min(runTo[c], to);
        for (int x = std::max(runFrom[c], from); x < end; ++x) line[x] = colour;
    }
    // Then the columns on an edge between two picture columns (one an
    // edge at most), each mixed with the one on its right.
    for (const Tap& mixed : mixedColumns_) {
        if (mixed.first < from || mixed.first >= to) continue;
        line[mixed.first] = Mix(line[mixed.first], colours[source[mixed.second]], mixed.weight);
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
    int from = w_;
    int to = 0;
    for (int r = std::max(row - 1, 0); r <= std::min(row + 1, PictureHeight - 1); ++r) {
        auto i = static_cast<std::size_t>(r);
        if (changedFrom_[i] == changedTo_[i]) continue;
        from = std::min(from, changedFrom_[i]);
        to = std::max(to, changedTo_[i]);
    }
    if (from < to) ScaleRow(row, lines_[slot].data(), from, to);
    return lines_[slot].data();
}

DrawnArea PictureScaler::Draw(const uint8_t* pixels, const uint32_t* colours, uint8_t* target, std::ptrdiff_t pitch) {
    pixels_ = pixels;
    colours_ = colours;
    lineRow_[0] = lineRow_[1] = -1;
    // Which window columns of each picture row show a change.
    bool all = !haveLast_ || std::memcmp(colours, lastColours_.data(), DacEntries * sizeof(uint32_t)) != 0;
    for (int r = 0; r < PictureHeight; ++r) {
        auto i = static_cast<std::size_t>(r);
        if (all) {
            changedFrom_[i] = 0;
            changedTo_[i] = w_;
            continue;
        }
        const uint8_t* now = pixels + r * PictureWidth;
        const uint8_t* before = lastPixels_.data() + r * PictureWidth;
        if (std::memcmp(now, before, PictureWidth) == 0) {
            changedFrom_[i] = changedTo_[i] = 0;
            continue;
        }
        int left = FirstDifference(now, before);
        int right = LastDifference(now, before);
        changedFrom_[i] = columnFrom_[static_cast<std::size_t>(left)];
        changedTo_[i] = columnTo_[static_cast<std::size_t>(right)];
    }
    lastPixels_.assign(pixels, pixels + PictureWidth * PictureHeight);
    lastColours_.assign(colours, colours + DacEntries);
    haveLast_ = true;

    DrawnArea area;
    int areaTo = 0;
    int areaBottom = 0;
    area.x = w_;
    int previous = -1;  // the picture row the window row above shows alone
    for (int y = 0; y < h_; ++y) {
        uint8_t* row = target + static_cast<std::ptrdiff_t>(y) * pitch;
        auto* out = reinterpret_cast<uint32_t*>(row);
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        auto a = static_cast<std::size_t>(tap.first);
        auto b = static_cast<std::size_t>(tap.weight == 0 ? tap.first : tap.second);
        int from = changedFrom_[a];
        int to = changedTo_[a];
        if (changedFrom_[b] != changedTo_[b]) {
            from = from == to ? changedFrom_[b] : std::min(from, changedFrom_[b]);
            to = std::max(to, changedTo_[b]);
        }
        if (from >= to) {
            // Unchanged: the window row shows it already.
            previous = tap.weight == 0 ? tap.first : -1;
            continue;
        }
        if (areaBottom == 0) area.y = y;
        areaBottom = y + 1;
        area.x = std::min(area.x, from);
        areaTo = std::max(areaTo, to);
        std::size_t offset = static_cast<std::size_t>(from) * sizeof(uint32_t);
        std::size_t bytes = static_cast<std::size_t>(to - from) * sizeof(uint32_t);
        if (tap.weight == 0) {
            if (tap.first == previous) {
                std::memcpy(row + offset, row - pitch + offset, bytes);
            } else if (blend_) {
                std::memcpy(out + from, Line(tap.first) + from, bytes);
            } else {
                ScaleRow(tap.first, out, from, to);
            }
            previous = tap.first;
            continue;
        }
        MixBytes(reinterpret_cast<const uint8_t*>(Line(tap.first)) + offset,
                 reinterpret_cast<const uint8_t*>(Line(tap.second)) + offset, tap.weight, row + offset, bytes);
        previous = -1;
    }
    if (areaBottom > 0) {
        area.w = areaTo - area.x;
        area.h = areaBottom - area.y;
    } else {
        area.x = 0;
    }
    return area;
}
