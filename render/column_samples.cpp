// The column pass's texture sampling: the slots' preparation, the blocks
// on the chosen vector target, and the columns sampled one by one. Texture
// row r of a column lies r * width bytes on from its top pixel.
#include "render/column_samples.h"

#include <algorithm>

#include "common/numbers.h"
#include "render/kernels/sample_kernels.h"

namespace column_samples {

namespace {

// How one column of one texture slot is sampled. Byte index 4 + row * W + u
// is read as it stands while it lies inside the image and the slot's buffer;
// a sample outside them takes the nearest image pixel within the buffer.
struct EdgeColumn {
    const uint8_t* data;
    int64_t width;
    int64_t height;
    int64_t imageEnd;  // one past the last byte that may be read
    int64_t capacity;
    int32_t u;

    int64_t NearestPixel(int64_t row) const {
        int64_t column = std::clamp<int64_t>(u, 0, width - 1);
        column = std::min<int64_t>(column, capacity - 1 - ImageHeaderBytes);
        int64_t lastRow = std::min<int64_t>(height - 1, (capacity - 1 - ImageHeaderBytes - column) / width);
        return ImageHeaderBytes + column + std::min(row, lastRow) * width;
    }

    int64_t Index(int64_t row) const {
        int64_t index = static_cast<int64_t>(ImageHeaderBytes) + u + row * width;
        if (index < static_cast<int64_t>(ImageHeaderBytes) || index >= imageEnd) return NearestPixel(row);
        return index;
    }
};

}  // namespace

void PrepareSlot(const TextureSet& textures, int slot, SlotSampling& sampling) {
    const TextureSlot& texture = textures.TextureTable[slot];
    sampling.width = texture.width;
    sampling.height = texture.height;
    sampling.texScale = Store(sampling.height / TextureWallHeight);
    sampling.data = (texture.data == nullptr || sampling.width == 0 || sampling.height == 0) ? nullptr : texture.data;
    sampling.capacity = TextureCapacity(slot);
    sampling.imageEnd =
        std::min<int64_t>(ImageHeaderBytes + static_cast<int64_t>(sampling.width) * sampling.height, sampling.capacity);
    sampling.imageFits = sampling.data != nullptr &&
                         ImageHeaderBytes + static_cast<int64_t>(sampling.width) * sampling.height <= sampling.capacity;
    const TextureColumns& columns = textures.columns[slot];
    const bool columnsMade = sampling.imageFits && !columns.bytes.empty() && columns.image == texture.data &&
                             columns.width == texture.width && columns.height == texture.height;
    sampling.columns = columnsMade ? columns.bytes.data() : nullptr;
    sampling.groups = columnsMade ? columns.groups : 0;
    sampling.lastRow = sampling.height == 0 ? 0 : static_cast<int16_t>(std::min<uint32_t>(sampling.height - 1, 127));
}

namespace {

alignas(16) const uint8_t NoImage[ImageHeaderBytes + 16 * 8] = {};

}  // namespace

void PrepareNoSlot(SlotSampling& sampling) {
    sampling = SlotSampling{NoImage, 1, 1, 0.0f, sizeof NoImage, ImageHeaderBytes + 1};
    sampling.imageFits = true;
    sampling.columns = NoImage + ImageHeaderBytes;
    sampling.groups = 1;
}

void ClearLanes(SampleLanes& lanes) {
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        lanes.v[x] = 0;
        lanes.step[x] = 0;
        lanes.top[x] = NoRow;
        lanes.bottom[x] = -1;
        lanes.u[x] = 0;
        lanes.slot[x] = NoSlot;
    }
}

void SampleBlocks(uint8_t* FrameBuffer, const SampleLanes& lanes, const SlotSampling* slots) {
    wallview::SampleBlocksOnTarget(FrameBuffer, lanes, slots);
}

void SampleColumn(uint8_t* FrameBuffer, int16_t c, int16_t top, int32_t rows, const SlotSampling& slot, int32_t u,
                  uint16_t v, uint16_t step) {
    uint8_t* pixel = PixelAt(FrameBuffer, c + CentreColumn, top);
    if (slot.data == nullptr) {
        for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) *pixel = 0;
        return;
    }
    const uint32_t width = slot.width;
    const int64_t firstIndex = static_cast<int64_t>(ImageHeaderBytes) + u;
    const bool insideImage = u >= 0 && static_cast<uint32_t>(u) < width && firstIndex < slot.imageEnd;

    // A column inside the image: every row up to a bound (the image's last
    // row, or the last one the slot's buffer holds whole) is read as it
    // stands and rows past it take the bound's pixel.
    if (insideImage) {
        const uint8_t* source = slot.data + firstIndex;
        const uint32_t lastRow =
            static_cast<uint32_t>(std::min<int64_t>(slot.height - 1, (slot.imageEnd - 1 - firstIndex) / width));
        for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) {
            v = static_cast<uint16_t>(v + step);
            const uint32_t row = std::min<uint32_t>(v >> 9, lastRow);
            *pixel = source[row * width];
        }
        return;
    }

    // A column beside the image (the wall's ends): the index may fall into a
    // neighbouring image row, or outside the image.
    EdgeColumn column;
    column.data = slot.data;
    column.width = width;
    column.height = slot.height;
    column.capacity = slot.capacity;
    column.imageEnd = slot.imageEnd;
    column.u = u;
    for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) {
        v = static_cast<uint16_t>(v + step);
        *pixel = slot.data[column.Index(v >> 9)];
    }
}

}  // namespace column_samples
