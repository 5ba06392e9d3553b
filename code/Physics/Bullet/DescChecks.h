#pragma once

namespace korvane::physics
{

class BodyDesc;
class JointDesc;
class ShapeDesc;

/* What the manager checks in a description before anything of the library is made from it, so
 * that a refused description leaves nothing to clean up.
 */

//! Whether every number of a body description and its shape that reaches the library is finite.
bool isFiniteDesc(const BodyDesc* desc, const ShapeDesc* shapeDesc);

//! Why a finite body description cannot be made (a rotation of no length, a negative size or mass), or null when it can.
const wchar_t* unusableDesc(const BodyDesc* desc, const ShapeDesc* shapeDesc);

//! Whether the anchor, axes and angles of a joint description are finite.
bool isFiniteDesc(const JointDesc* desc);

}
