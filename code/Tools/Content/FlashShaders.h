#pragma once

#include "Core/Ref.h"
#include "Flash/Acc/AccShaders.h"

namespace korvane::db
{
class Database;
}

namespace korvane::render
{
class ShaderGraph;
class ShaderResource;
}

namespace korvane::content
{

/*! The twelve shaders of the accelerated movie renderer as shader graphs. Every vertex program
 * maps movie twips to the view the same way: a point p (after "Transform" where the role has
 * one) becomes (p − frame minimum) / frame extent from "FrameSize", is placed by "ViewOffset"
 * (offset in xy, scale in zw, in view units 0 to 1, y down) and turns into clip space, less the
 * half pixel of "ViewSize".zw that Direct3D 9 rasterisation expects. Matrices arrive with the
 * movie's 3 × 3 matrix in their upper-left block, acting on columns.
 *
 * Shapes take their colour from the vertex, times "CxFormMul" plus "CxFormAdd"; textured shapes
 * multiply by "Texture" at "TextureMatrix" × point, which repeats when the matrix's fourth row
 * gives w = 1 and clamps otherwise. Glyph quads take the vertex colour with the atlas's
 * coverage as alpha. Masks write only the stencil: increment where it equals the reference,
 * decrement likewise; masked draws pass where it equals the reference. The quads write
 * "CxFormMul" + "CxFormAdd" unblended (second: times "Texture" at the quad point plus
 * "TextureOffset"; third and fourth: the same two blended).
 */
Ref<render::ShaderGraph> createFlashShaderGraph(flash::AccShaderRole role);

//! A shader resource of one technique "Default" with the role's graph as its program.
Ref<render::ShaderResource> createFlashShader(flash::AccShaderRole role);

/*! Stores the twelve shaders in the database under their GUIDs, at "System/Flash/<role name>",
 * replacing earlier ones. False, with a line on the error log, when one cannot be stored.
 */
bool addFlashShaders(db::Database* database);

}
