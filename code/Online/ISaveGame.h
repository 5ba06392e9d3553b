#pragma once

#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

class ISerializable;

}

namespace korvane::online
{

//! A saved object in the platform's storage, read back on request.
class ISaveGame : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual std::wstring getName() const = 0;

	//! The stored object, read anew on each call; null when it cannot be read.
	virtual Ref<ISerializable> getAttachment() const = 0;

	/*! As getAttachment, but only an object of `rootType` (or a class derived from it) is
	 * created from the file: a file naming any other type is refused before anything of it is made.
	 */
	virtual Ref<ISerializable> getAttachment(const TypeInfo& rootType) const = 0;
};

}
