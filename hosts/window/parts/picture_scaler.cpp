#include "hosts/window/parts/picture_scaler.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int AspectWidth = 4;
constexpr int AspectHeight = 3;

// a and b mixed, b taking weight / 256 of each of the four bytes.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t keep = 256 - weight;
    uint32_t low = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    uint32_t high = (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
    return low | high;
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
    blendColumns_ = std::any_of(columns_.begin(), columns_.end(), [](const Tap& t) { return t.weight != 0; });
    for (auto& line : lines_) line.assign(static_cast<std::size_t>(w_), 0);
}

// Picture row `row` scaled across, from the two rows kept or made now.
const uint32_t* PictureScaler::Line(int row) {
    for (int i = 0; i < 2; ++i) {
        if (lineRow_[i] == row) return lines_[i].data();
    }
    int slot = nextLine_;
    nextLine_ ^= 1;
    lineRow_[slot] = row;
    uint32_t* line = lines_[slot].data();
    const uint8_t* source = pixels_ + row * PictureWidth;
    const Tap* columns = columns_.data();
    if (blendColumns_) {
        for (int x = 0; x < w_; ++x) {
            line[x] = Mix(colours_[source[columns[x].first]], colours_[source[columns[x].second]], columns[x].weight);
        }
    } else {
        for (int x = 0; x < w_; ++x) line[x] = colours_[source[columns[x].first]];
    }
    return line;
}

void PictureScaler::Draw(const uint8_t* pixels, const uint32_t* colours, uint8_t* target, std::ptrdiff_t pitch) {
    pixels_ = pixels;
    colours_ = colours;
    lineRow_[0] = lineRow_[1] = -1;
    std::size_t bytes = static_cast<std::size_t>(w_) * sizeof(uint32_t);
    for (int y = 0; y < h_; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * pitch);
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        const uint32_t* first = Line(tap.first);
        if (tap.weight == 0) {
            std::memcpy(out, first, bytes);
            continue;
        }
        const uint32_t* second = Line(tap.second);
        uint32_t weight = tap.weight;
        for (int x = 0; x < w_; ++x) out[x] = Mix(first[x], second[x], weight);
    }
}
