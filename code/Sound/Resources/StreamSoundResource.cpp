/*
 * Builds a sound in layers: the instance's "Data" stream goes into a new decoder, the decoder into
 * a stream buffer, and the buffer into the Sound returned. Each layer must succeed before the next
 * is made. A failure at any of them gives null.
 */
#include "Core/Log/Log.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/TypeRefMember.h"
#include "Database/Instance.h"
#include "Sound/IStreamDecoder.h"
#include "Sound/Resources/StreamSoundBuffer.h"
#include "Sound/Resources/StreamSoundResource.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.StreamSoundResource", 0, StreamSoundResource, ISoundResource)

StreamSoundResource::StreamSoundResource(const TypeInfo* decoderType)
	: m_decoderType(decoderType)
{
}

Ref<Sound> StreamSoundResource::createSound(resource::IResourceManager* resourceManager, db::Instance* instance)
{
	Ref<IStream> stream = instance ? instance->readData(L"Data") : nullptr;
	// A null instance and an instance without the stream both end here, with no error line.
	if (!stream)
		return nullptr;

	if (!m_decoderType)
	{
		log::error << L"Unable to create sound, no decoder type" << Endl;
		return nullptr;
	}

	Ref<IStreamDecoder> decoder = checkedCast<IStreamDecoder>(m_decoderType->createInstance());
	if (!decoder || !decoder->create(stream))
	{
		log::error << L"Unable to create sound, unable to create stream decoder" << Endl;
		return nullptr;
	}

	Ref<StreamSoundBuffer> buffer = new StreamSoundBuffer();
	if (!buffer->create(decoder))
	{
		log::error << L"Unable to create sound, unable to create stream sound buffer" << Endl;
		return nullptr;
	}
	return new Sound(buffer);
}

bool StreamSoundResource::serialize(ISerializer& serializer)
{
	// Only the decoder's type is saved with the resource; the encoded samples stay in the "Data"
	// stream.
	return serializer >> TypeRefMember(L"decoderType", m_decoderType);
}

}
