// The 320 x 200 picture scaled into the window. The picture is shown at 4:3
// (each pixel 1.2 times as tall as wide, as on the monitors of the time),
// centred between black bars, in one of three ways:
//  - sharp: every picture row and column covers the same number of window
//    pixels give or take one: each window pixel shows the picture pixel it
//    lies on, and one that straddles the edge between two shows the two
//    mixed by how much of it each covers;
//  - nearest: each window pixel shows the picture pixel under its centre
//    (rows and columns alternate between two heights and widths);
//  - integer: each picture pixel a whole block of window pixels, the block
//    nearest to 4:3 that lets the picture fit.
// All set-up (which picture pixels, what weights) is made once per size, so
// the drawing does no division and no per-pixel test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/screen.h"

// How the window shows the 320 x 200 picture.
enum class Scaling {
    Sharp,    // by the largest whole number that fits, then to the 4:3 size
              // with one blended line where picture pixels meet
    Nearest,  // straight to the 4:3 size, each window pixel the picture
              // pixel under its centre
    Integer,  // whole multiples only, with black bars
};

struct PicturePlace {
    int x = 0;
    int y = 0;
    int w = 1;
    int h = 1;
};

constexpr int PictureWidth = ScreenWidth;
constexpr int PictureHeight = ScreenHeight;

// Where the picture lies in an area of width x height.
PicturePlace PlacePicture(Scaling scaling, int width, int height);
// The picture pixel (0 .. pixels - 1) shown at window position `position`
// along one axis of a picture placed over extent window pixels from start:
// the one under the window pixel's centre (for the blended pixels of sharp
// scaling, the one that covers more of it); clamped to the picture's edges.
int PicturePixelAt(int position, int start, int extent, int pixels);

// The window pixels a draw wrote, from the picture's top left corner
// (w or h 0: none).
struct DrawnArea {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

class PictureScaler {
public:
    // Picture columns compared (and redrawn) together.
    static constexpr int ChunkColumns = 8;
    static constexpr int Chunks = PictureWidth / ChunkColumns;

    // Sets up for the picture drawn at w x h window pixels.
    void Prepare(Scaling scaling, int w, int h);
    // Whether it is set up for w x h window pixels.
    bool PreparedFor(int w, int h) const { return w == w_ && h == h_; }
    // Writes the picture (320 x 200 colour indexes, shown as colours[index],
    // 32-bit pixels of the target's format) into target, w x h pixels in
    // rows pitch bytes apart. The scaler keeps what it drew last: while the
    // target still holds that (same place, nothing drawn over it since) and
    // the colours are the same, only the window pixels that show a changed
    // chunk of ChunkColumns picture pixels of a row are written. Forget says
    // the target no longer holds it.
    DrawnArea Draw(const uint8_t* pixels, const uint32_t* colours, uint8_t* target, std::ptrdiff_t pitch);
    void Forget() { haveLast_ = false; }
    // The same picture written the plain way, window pixel by window pixel
    // from the picture pixels it shows and their shares (for comparison
    // with Draw; it keeps nothing).
    void DrawPlain(const uint8_t* pixels, const uint32_t* colours, uint8_t* target, std::ptrdiff_t pitch) const;

private:
    // For one window column or row: the picture pixel it shows, the next one
    // it may overlap, and that one's share of it (0..256).
    struct Tap {
        uint16_t first = 0;
        uint16_t second = 0;
        uint16_t weight = 0;
    };
    static std::vector<Tap> Taps(bool blend, int extent, int pixels);
    // The window columns [from, to) of picture row `row` scaled across.
    void ScaleRow(int row, uint32_t* __restrict line, int from, int to);
    // The runs of picture columns first .. last written Run window columns
    // long each (see ScaleRow).
    template <int Run>
    void FillRuns(const uint8_t* __restrict source, uint32_t* __restrict line, int first, int last);
    // Picture row `row` scaled across where it or a row next to it changed.
    const uint32_t* Line(int row);
    // Calls write(from, to) for each run of window columns that shows the
    // picture columns of a run of set chunks of `chunks`.
    template <typename Write>
    void ForEachSpan(uint64_t chunks, Write&& write) const;

    bool blend_ = false;
    int w_ = 0;
    int h_ = 0;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    // A frame's picture and colours, and its rows scaled across (two kept,
    // each with room past its end for the last run written whole).
    const uint8_t* pixels_ = nullptr;
    const uint32_t* colours_ = nullptr;
    std::vector<uint32_t> lines_[2];
    // The picture column each window column shows (or shows most of), and
    // the window columns on an edge: {window column, the picture column on
    // the edge's right, its share}.
    std::vector<uint16_t> firstColumn_;
    std::vector<Tap> mixedColumns_;
    int lineRow_[2] = {-1, -1};
    int nextLine_ = 0;
    // The window columns that show picture column c (wholly or mixed):
    // [columnFrom_[c], columnTo_[c]).
    std::vector<int> columnFrom_;
    std::vector<int> columnTo_;
    // The window columns whose first picture column is c: [runFrom_[c],
    // runTo_[c]) (none for a column no window column shows).
    std::vector<int> runFrom_;
    std::vector<int> runTo_;
    // The longest run of window columns sharing a first picture column, and
    // whether every picture column starts one (the window at least as wide
    // as the picture): then a row is scaled across without clamping.
    int longestRun_ = 0;
    bool everyColumnRuns_ = false;
    // The picture and colours drawn last, and for this draw the chunks of
    // ChunkColumns picture columns of each picture row that hold a changed
    // pixel (bit k: columns [k * ChunkColumns, (k + 1) * ChunkColumns)).
    bool haveLast_ = false;
    std::vector<uint8_t> lastPixels_;
    std::vector<uint32_t> lastColours_;
    std::vector<uint64_t> changed_;
};
