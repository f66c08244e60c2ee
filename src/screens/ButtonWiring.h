// ButtonWiring: the one step every screen and popup takes for each named button of its
// layout: find it among the parent's direct children, give it its tag and, when it is a
// button, the screen's handler.
#pragma once

#include <string>

#include "engine/render/Widgets.h"

// The direct child `name` of `parent` with `tag` set and, if it is a button, `listener`
// attached; nullptr (and nothing done) when `parent` is null or has no such child.
engine::Node* wireChildButton(engine::Node* parent, const std::string& name, int tag,
                              engine::Button::Callback listener);
