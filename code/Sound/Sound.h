#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Resource/AssetType.h"
#include "Sound/ISoundBuffer.h"

namespace korvane::sound
{

//! A playable sound: what resources hand out and channels play; it holds one sample buffer.
class Sound : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit Sound(ISoundBuffer* buffer);

	ISoundBuffer* getBuffer() const { return m_buffer; }

private:
	Ref<ISoundBuffer> m_buffer;
};

}

namespace korvane::resource
{

//! Sounds are made from assets whose object is a sound resource.
template <>
struct AssetType<sound::Sound>
{
	static const TypeInfo& getTypeInfo();
};

}
