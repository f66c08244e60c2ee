// The play field's side of the game state's pause: freezeField freezes the layer's own
// timers and actions and each direct child's; a ball also gives up its velocity and its own
// children (a big ball's trail) freeze with it. thawField undoes it; a ball resting on the
// paddle stays resting.
#pragma once

namespace engine {
class Node;
}

namespace play {

void freezeField(engine::Node* layer);
void thawField(engine::Node* layer);

}  // namespace play
