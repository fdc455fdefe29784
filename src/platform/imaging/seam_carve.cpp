// Seam carving. A seam is a top-to-bottom path of one pixel a row whose
// columns differ by at most one between neighbouring rows; taking away the
// seam of least energy (the least visible one) narrows the picture while the
// objects in it keep their shape. Energy is the colour gradient; the cheapest
// seam is found by dynamic programming over cumulative costs. After each
// removal only the energies next to the removed seam are recomputed, since
// elsewhere every pixel keeps its neighbours.
//
// Widening inserts the seams that removal would take first, found on a
// working copy that remembers each pixel's original column, so the new
// columns spread over the low-energy parts instead of piling up in one place.
#include "platform/imaging/seam_carve.h"

#include "core/progress.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace mrv::platform {

namespace {

constexpr int32_t kMapFull = 65535;
constexpr int32_t kMapWeightMax = 1000;
constexpr int32_t kMapPenaltyShift = 10;  // penalty = (65535 - value) * weight / 1024

class Carver {
public:
    Carver(const uint8_t* src, int32_t width, int32_t height, int32_t bpp, int32_t srcStride, const uint16_t* map,
           int32_t mapRowLength, int32_t mapWeight, bool trackOrigin)
        : width0_(width), height_(height), bpp_(bpp), cw_(width), weight_(mapWeight) {
        const size_t count = static_cast<size_t>(width) * height;
        px_.resize(count * bpp);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&px_[static_cast<size_t>(y) * width * bpp], src + static_cast<size_t>(y) * srcStride,
                        static_cast<size_t>(width) * bpp);
        if (map) {
            mask_.resize(count);
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(&mask_[static_cast<size_t>(y) * width], map + static_cast<size_t>(y) * mapRowLength,
                            static_cast<size_t>(width) * sizeof(uint16_t));
        }
        if (trackOrigin) {
            origin_.resize(count);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) origin_[static_cast<size_t>(y) * width + x] = x;
        }
        energy_.resize(count);
        cost_.resize(count);
        seam_.resize(height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) energy_[index(x, y)] = energyAt(x, y);
    }

    int32_t width() const { return cw_; }
    const uint8_t* row(int32_t y) const { return &px_[static_cast<size_t>(y) * width0_ * bpp_]; }
    const int32_t* originRow(int32_t y) const { return &origin_[static_cast<size_t>(y) * width0_]; }
    const std::vector<int32_t>& seam() const { return seam_; }

    // The cheapest seam of the present picture, left in seam().
    void findSeam() {
        for (int32_t x = 0; x < cw_; ++x) cost_[index(x, 0)] = energy_[index(x, 0)];
        for (int32_t y = 1; y < height_; ++y) {
            const int32_t* up = &cost_[index(0, y - 1)];
            int32_t* here = &cost_[index(0, y)];
            const int32_t* e = &energy_[index(0, y)];
            for (int32_t x = 0; x < cw_; ++x) here[x] = e[x] + up[bestAbove(up, x)];
        }
        const int32_t* last = &cost_[index(0, height_ - 1)];
        int32_t x = static_cast<int32_t>(std::min_element(last, last + cw_) - last);
        seam_[height_ - 1] = x;
        for (int32_t y = height_ - 1; y > 0; --y) {
            x = bestAbove(&cost_[index(0, y - 1)], x);
            seam_[y - 1] = x;
        }
    }

    // Takes the seam in seam() out of every row.
    void removeSeam() {
        for (int32_t y = 0; y < height_; ++y) {
            const int32_t s = seam_[y];
            const int32_t tail = cw_ - s - 1;
            uint8_t* p = &px_[static_cast<size_t>(y) * width0_ * bpp_];
            std::memmove(p + static_cast<size_t>(s) * bpp_, p + static_cast<size_t>(s + 1) * bpp_,
                         static_cast<size_t>(tail) * bpp_);
            shiftLeft(energy_, y, s, tail);
            if (!mask_.empty()) shiftLeft(mask_, y, s, tail);
            if (!origin_.empty()) shiftLeft(origin_, y, s, tail);
        }
        --cw_;
        if (cw_ == 0) return;
        for (int32_t y = 0; y < height_; ++y) {
            int32_t lo = seam_[y], hi = seam_[y];
            if (y > 0) lo = std::min(lo, seam_[y - 1]), hi = std::max(hi, seam_[y - 1]);
            if (y + 1 < height_) lo = std::min(lo, seam_[y + 1]), hi = std::max(hi, seam_[y + 1]);
            lo = std::max(lo - 1, 0);
            hi = std::min(hi + 1, cw_ - 1);
            for (int32_t x = lo; x <= hi; ++x) energy_[index(x, y)] = energyAt(x, y);
        }
    }

private:
    size_t index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * width0_ + x; }

    template <class V>
    void shiftLeft(std::vector<V>& v, int32_t y, int32_t s, int32_t tail) {
        V* r = &v[static_cast<size_t>(y) * width0_];
        std::memmove(r + s, r + s + 1, static_cast<size_t>(tail) * sizeof(V));
    }

    // Of the up to three pixels above x, the cheapest; ties go straight up,
    // then left, so the search is repeatable.
    int32_t bestAbove(const int32_t* up, int32_t x) const {
        int32_t best = x;
        if (x > 0 && up[x - 1] < up[best]) best = x - 1;
        if (x + 1 < cw_ && up[x + 1] < up[best]) best = x + 1;
        return best;
    }

    int32_t energyAt(int32_t x, int32_t y) const {
        const int32_t l = std::max(x - 1, 0), r = std::min(x + 1, cw_ - 1);
        const int32_t u = std::max(y - 1, 0), d = std::min(y + 1, height_ - 1);
        const uint8_t* row = &px_[static_cast<size_t>(y) * width0_ * bpp_];
        const uint8_t* above = &px_[static_cast<size_t>(u) * width0_ * bpp_];
        const uint8_t* below = &px_[static_cast<size_t>(d) * width0_ * bpp_];
        int32_t e = 0;
        // Differences to each of the four neighbours, so that a pixel
        // between two equal ones (a fine checkerboard) still counts as busy.
        for (int32_t c = 0; c < bpp_; ++c) {
            const int32_t v = row[x * bpp_ + c];
            e += std::abs(row[r * bpp_ + c] - v) + std::abs(v - row[l * bpp_ + c]);
            e += std::abs(below[x * bpp_ + c] - v) + std::abs(v - above[x * bpp_ + c]);
        }
        if (!mask_.empty()) e += ((kMapFull - mask_[index(x, y)]) * weight_) >> kMapPenaltyShift;
        return e;
    }

    int32_t width0_, height_, bpp_, cw_, weight_;
    std::vector<uint8_t> px_;
    std::vector<uint16_t> mask_;
    std::vector<int32_t> origin_;
    std::vector<int32_t> energy_;
    std::vector<int32_t> cost_;
    std::vector<int32_t> seam_;
};

// A picture of the working width with its steering map, for the rounds of
// insertion.
struct Picture {
    std::vector<uint8_t> px;
    std::vector<uint16_t> map;
    int32_t width = 0;
};

// One round of insertion: k <= width seams doubled. False (out left as it
// is) when the operation was cancelled; done counts the seams found so far
// out of total, for the progress report.
bool insertSeams(const Picture& in, int32_t height, int32_t bpp, int32_t k, int32_t mapWeight, Picture& out,
                 int64_t& done, int64_t total) {
    const int32_t w = in.width;
    Carver carver(in.px.data(), w, height, bpp, w * bpp, in.map.empty() ? nullptr : in.map.data(), w, mapWeight,
                  true);
    std::vector<uint8_t> doubled(static_cast<size_t>(w) * height, 0);
    for (int32_t i = 0; i < k; ++i) {
        carver.findSeam();
        for (int32_t y = 0; y < height; ++y)
            doubled[static_cast<size_t>(y) * w + carver.originRow(y)[carver.seam()[y]]] = 1;
        carver.removeSeam();
        if (progressTick(++done, total)) return false;
    }
    out = Picture{};
    out.width = w + k;
    out.px.resize(static_cast<size_t>(out.width) * height * bpp);
    if (!in.map.empty()) out.map.resize(static_cast<size_t>(out.width) * height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = &in.px[static_cast<size_t>(y) * w * bpp];
        uint8_t* dst = &out.px[static_cast<size_t>(y) * out.width * bpp];
        const uint16_t* srcMap = in.map.empty() ? nullptr : &in.map[static_cast<size_t>(y) * w];
        uint16_t* dstMap = in.map.empty() ? nullptr : &out.map[static_cast<size_t>(y) * out.width];
        int32_t o = 0;
        for (int32_t x = 0; x < w; ++x) {
            std::memcpy(dst + static_cast<size_t>(o) * bpp, src + static_cast<size_t>(x) * bpp, bpp);
            if (dstMap) dstMap[o] = srcMap[x];
            ++o;
            if (!doubled[static_cast<size_t>(y) * w + x]) continue;
            const int32_t r = std::min(x + 1, w - 1);
            for (int32_t c = 0; c < bpp; ++c)
                dst[static_cast<size_t>(o) * bpp + c] =
                    static_cast<uint8_t>((src[static_cast<size_t>(x) * bpp + c] + src[static_cast<size_t>(r) * bpp + c] + 1) / 2);
            if (dstMap) dstMap[o] = srcMap[x];
            ++o;
        }
    }
    return true;
}

}  // namespace

bool seamCarve(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
               const uint16_t* map, int32_t mapRowLength, uint8_t* dst, int32_t dstStride, int32_t seams,
               int32_t mapWeight) {
    if (!src || !dst || width <= 0 || height <= 0) return false;
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return false;
    if (width > kSeamCarveMaxWidth || height > kSeamCarveMaxWidth) return false;
    const int64_t newWidth = static_cast<int64_t>(width) + seams;
    if (newWidth < 1 || newWidth > kSeamCarveMaxWidth) return false;
    if (static_cast<int64_t>(srcStride) < static_cast<int64_t>(width) * bytesPerPixel) return false;
    if (static_cast<int64_t>(dstStride) < newWidth * bytesPerPixel) return false;
    if (map && mapRowLength < width) return false;
    mapWeight = std::clamp(mapWeight, 0, kMapWeightMax);
    const size_t rowBytes = static_cast<size_t>(newWidth) * bytesPerPixel;
    try {
        if (seams <= 0) {
            Carver carver(src, width, height, bytesPerPixel, srcStride, map, mapRowLength, mapWeight, false);
            for (int32_t i = 0; i < -seams; ++i) {
                carver.findSeam();
                carver.removeSeam();
                // A cancelled carve reports failure; the caller sees the cancel.
                if (progressTick(i + 1, -static_cast<int64_t>(seams))) return false;
            }
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(dst + static_cast<size_t>(y) * dstStride, carver.row(y), rowBytes);
            return true;
        }
        Picture pic;
        pic.width = width;
        pic.px.resize(static_cast<size_t>(width) * height * bytesPerPixel);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&pic.px[static_cast<size_t>(y) * width * bytesPerPixel],
                        src + static_cast<size_t>(y) * srcStride, static_cast<size_t>(width) * bytesPerPixel);
        if (map) {
            pic.map.resize(static_cast<size_t>(width) * height);
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(&pic.map[static_cast<size_t>(y) * width], map + static_cast<size_t>(y) * mapRowLength,
                            static_cast<size_t>(width) * sizeof(uint16_t));
        }
        int64_t done = 0;
        for (int32_t remaining = seams; remaining > 0;) {
            const int32_t k = std::min(remaining, pic.width);
            Picture wider;
            if (!insertSeams(pic, height, bytesPerPixel, k, mapWeight, wider, done, seams)) return false;
            pic = std::move(wider);
            remaining -= k;
        }
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(dst + static_cast<size_t>(y) * dstStride, &pic.px[static_cast<size_t>(y) * pic.width * bytesPerPixel],
                        rowBytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace mrv::platform
