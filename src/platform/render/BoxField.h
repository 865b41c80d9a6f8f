#pragma once
// A test scene made in code: a camera, a sun, a ground plane and `count` coloured boxes in a
// square grid, 2 m apart, all in view. The frames-per-second benchmark and the renderer's own
// checks use it.

namespace sc {
class World;
}

namespace sc::render {

void buildBoxField(World& world, int count);

}  // namespace sc::render
