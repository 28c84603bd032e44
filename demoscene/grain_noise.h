#ifndef QEL_DEMOSCENE_GRAIN_NOISE_H
#define QEL_DEMOSCENE_GRAIN_NOISE_H

#include <cstdint>
#include <vector>

namespace Qel::DemoScene {

// The film grain's layers as bytes: layer after layer of size x size texels, rows of size
// bytes. Each layer is (size / 2)^2 bytes of minimal standard noise (std::minstd_rand
// from state 1, running on across the layers, the low byte of each state) upscaled twofold
// by integer Catmull-Rom interpolation that wraps around, so the grain tiles. An odd size
// leaves a last row and column the upscaling cannot reach; they repeat their neighbours,
// and a layer of one texel is 255, which leaves a picture unchanged.
//
// std::length_error naming the size and layer count when the texels would not fit in
// memory's address range; nothing is allocated then.
std::vector<std::uint8_t> make_grain_noise(std::uint32_t size, std::uint32_t layers);

}  // namespace Qel::DemoScene

#endif
