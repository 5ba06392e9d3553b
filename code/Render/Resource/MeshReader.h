#pragma once

#include "Core/Io/IStream.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::render
{
class Mesh;
class MeshFactory;
}

namespace korvane::render
{

/*! Reads render meshes (stream version 3) into meshes its factory makes.
 *
 * A stream of another version gives no mesh and no message. Counts, sizes and part ranges are
 * checked against the stream's remaining bytes and against each other before anything is
 * allocated, so a damaged or truncated stream gives no mesh and one error line.
 */
class MeshReader : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit MeshReader(MeshFactory* factory);

	//! One mesh from the stream's current position, or null.
	Ref<Mesh> read(IStream* stream) const;

private:
	Ref<MeshFactory> m_factory;
};

}
