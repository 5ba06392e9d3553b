#include "Framework/StoredTypes.h"

#include "Core/Rtti/TypeInfo.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyColor.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyGroup.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/PropertyStringArray.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/Local/LocalDatabase.h"
#include "Database/Remote/RemoteDatabase.h"
#include "Mesh/Blend/BlendMeshResource.h"
#include "Mesh/Composite/CompositeMeshEntityData.h"
#include "Mesh/Instance/InstanceMeshResource.h"
#include "Mesh/MeshEntityData.h"
#include "Mesh/Skinned/SkinnedMeshResource.h"
#include "Mesh/Static/StaticMeshResource.h"
#include "Sound/Decoders/FlacStreamDecoder.h"
#include "Sound/Decoders/Mp3StreamDecoder.h"
#include "Sound/Decoders/OggStreamDecoder.h"
#include "Sound/Decoders/WavStreamDecoder.h"
#include "Sound/Grains/BankResource.h"
#include "Sound/Grains/MuteGrain.h"
#include "Sound/Grains/PlayGrain.h"
#include "Sound/Grains/RandomGrain.h"
#include "Sound/Grains/RepeatGrain.h"
#include "Sound/Grains/SequenceGrain.h"
#include "Sound/Resources/StaticSoundResource.h"
#include "Sound/Resources/StreamSoundResource.h"
#include "World/Entity/NullEntityData.h"
#include "World/PostProcess/PostProcessDefineTarget.h"
#include "World/PostProcess/PostProcessStepBlur.h"
#include "World/PostProcess/PostProcessStepChain.h"
#include "World/PostProcess/PostProcessStepLuminance.h"
#include "World/PostProcess/PostProcessStepRepeat.h"
#include "World/PostProcess/PostProcessStepSetTarget.h"
#include "World/PostProcess/PostProcessStepSimple.h"
#include "World/PostProcess/PostProcessStepSmProj.h"
#include "World/PostProcess/PostProcessStepSsao.h"
#include "World/PostProcess/PostProcessStepSwapTargets.h"

namespace palisar
{

void registerStoredTypes()
{
	// Named here so that their object files, and with them their type records, are linked.
	const korvane::TypeInfo* const types[] = {
		&korvane::PropertyBoolean::getClassTypeInfo(),
		&korvane::PropertyColor::getClassTypeInfo(),
		&korvane::PropertyFloat::getClassTypeInfo(),
		&korvane::PropertyGroup::getClassTypeInfo(),
		&korvane::PropertyInteger::getClassTypeInfo(),
		&korvane::PropertyString::getClassTypeInfo(),
		&korvane::PropertyStringArray::getClassTypeInfo(),
		&korvane::db::CompactDatabase::getClassTypeInfo(),
		&korvane::db::LocalDatabase::getClassTypeInfo(),
		&korvane::db::RemoteDatabase::getClassTypeInfo(),
		&korvane::mesh::CompositeMeshEntityData::getClassTypeInfo(),
		&korvane::mesh::MeshEntityData::getClassTypeInfo(),
		&korvane::mesh::BlendMeshResource::getClassTypeInfo(),
		&korvane::mesh::InstanceMeshResource::getClassTypeInfo(),
		&korvane::mesh::SkinnedMeshResource::getClassTypeInfo(),
		&korvane::mesh::StaticMeshResource::getClassTypeInfo(),
		&korvane::sound::StaticSoundResource::getClassTypeInfo(),
		&korvane::sound::StreamSoundResource::getClassTypeInfo(),
		&korvane::sound::BankResource::getClassTypeInfo(),
		&korvane::sound::MuteGrain::getClassTypeInfo(),
		&korvane::sound::PlayGrain::getClassTypeInfo(),
		&korvane::sound::RandomGrain::getClassTypeInfo(),
		&korvane::sound::RepeatGrain::getClassTypeInfo(),
		&korvane::sound::SequenceGrain::getClassTypeInfo(),
		&korvane::sound::FlacStreamDecoder::getClassTypeInfo(),
		&korvane::sound::Mp3StreamDecoder::getClassTypeInfo(),
		&korvane::sound::OggStreamDecoder::getClassTypeInfo(),
		&korvane::sound::WavStreamDecoder::getClassTypeInfo(),
		&korvane::world::NullEntityData::getClassTypeInfo(),
		&korvane::world::PostProcessDefineTarget::getClassTypeInfo(),
		&korvane::world::PostProcessStepBlur::getClassTypeInfo(),
		&korvane::world::PostProcessStepChain::getClassTypeInfo(),
		&korvane::world::PostProcessStepLuminance::getClassTypeInfo(),
		&korvane::world::PostProcessStepRepeat::getClassTypeInfo(),
		&korvane::world::PostProcessStepSetTarget::getClassTypeInfo(),
		&korvane::world::PostProcessStepSimple::getClassTypeInfo(),
		&korvane::world::PostProcessStepSmProj::getClassTypeInfo(),
		&korvane::world::PostProcessStepSsao::getClassTypeInfo(),
		&korvane::world::PostProcessStepSwapTargets::getClassTypeInfo(),
	};
	for (const korvane::TypeInfo* type : types)
		korvane::forceLinkType(*type);
}

}
