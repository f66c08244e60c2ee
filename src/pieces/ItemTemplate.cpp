#include "pieces/ItemTemplate.h"

// The hooks' defaults are inline in the header; the destructor anchors the class here.
ItemTemplate::~ItemTemplate() = default;
