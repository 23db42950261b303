#include "console/StringSpace.h"

#include "fatal/FatalError.h"

namespace oxu::console {

void StringSpace::claim(std::size_t bytes) const {
    if (bytes > capacity_) fatal::raiseFatalError(fatal::errors::outOfStringSpace);
}

}  // namespace oxu::console
