/*
 * Turns a JSON motion value into a Motion, with a default for each absent number; motion_of gets
 * its result through the shared value's view, with read_motion as the reader.
 */
#include "kavro_core/motion.h"

namespace kavro_core::motion {

Motion read_motion(const json::Value& motion) {
    Motion m;
    const json::Object* o = motion.if_object();
    // A value that is not an object is no error: the caller gets Motion's own initial values.
    if (o == nullptr) return m;
    m.zoom_from = json::num_of(*o, ZOOM_FROM).value_or(1);
    m.zoom_to = json::num_of(*o, ZOOM_TO).value_or(1);
    m.ease = json::flag_of(*o, EASE);
    m.pan_x = json::num_of(*o, PAN_X).value_or(0);
    m.pan_y = json::num_of(*o, PAN_Y).value_or(0);
    m.centred = json::flag_of(*o, CENTRED);
    return m;
}

const Motion& motion_of(const json::Shared<json::Value>& motion) { return motion.view<Motion>(read_motion); }

}  // namespace kavro_core::motion
