/*
 * Keeps classes that are created only by name from being left out of the linked program. A linker
 * takes an object file out of a static library only when something refers to it, and a class named
 * just in data or settings gives it no such reference. Both functions here supply one by taking
 * the address of each class's type record and passing it to forceLinkType. One function covers the
 * types found in stored data, the other the implementations chosen by settings, so a program can
 * call them separately.
 */
#include "Framework/StoredTypes.h"

#include "Animation/AnimatedMeshEntityData.h"
#include "Animation/Animation.h"
#include "Animation/Graph/StatePoseControllerData.h"
#include "Animation/IK/IKPoseControllerData.h"
#include "Animation/Path/PathEntityData.h"
#include "Animation/RagDoll/RagDollPoseControllerData.h"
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
#include "Online/Steam/SessionManagerSteam.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Render/Dx9/Win32/RenderSystemWin32.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Sound/XAudio2/SoundDriverXAudio2.h"
#include "Mesh/Composite/CompositeMeshEntityData.h"
#include "Mesh/Indoor/IndoorMeshResource.h"
#include "Mesh/Instance/InstanceMeshResource.h"
#include "Mesh/MeshEntityData.h"
#include "Mesh/Skinned/SkinnedMeshResource.h"
#include "Mesh/Static/StaticMeshResource.h"
#include "Mesh/Stream/StreamMeshResource.h"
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
#include "Spray/Modifiers/DragModifier.h"
#include "Spray/Modifiers/GravityModifier.h"
#include "Spray/Modifiers/IntegrateModifier.h"
#include "Spray/Modifiers/PlaneCollisionModifier.h"
#include "Spray/Modifiers/SizeModifier.h"
#include "Spray/Modifiers/VortexModifier.h"
#include "Spray/Sources/BoxSource.h"
#include "Spray/Sources/ConeSource.h"
#include "Spray/Sources/DiscSource.h"
#include "Spray/Sources/PointSetSource.h"
#include "Spray/Sources/PointSource.h"
#include "Spray/Sources/QuadSource.h"
#include "Spray/Sources/SphereSource.h"
#include "Spray/Sources/SplineSource.h"
#include "Theater/TheaterControllerData.h"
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

// A new class that only stored data names needs two additions here: its header, because calling
// the static getClassTypeInfo takes the full class definition, and an entry in the table. The
// order of the entries does not matter for linking. The function helps only if the program refers
// to it, since an uncalled function in a static library can itself be left out.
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
		&korvane::animation::Animation::getClassTypeInfo(),
		&korvane::animation::StatePoseControllerData::getClassTypeInfo(),
		&korvane::animation::IKPoseControllerData::getClassTypeInfo(),
		&korvane::animation::PathEntityData::getClassTypeInfo(),
		&korvane::animation::RagDollPoseControllerData::getClassTypeInfo(),
		&korvane::animation::AnimatedMeshEntityData::getClassTypeInfo(),
		&korvane::mesh::CompositeMeshEntityData::getClassTypeInfo(),
		&korvane::mesh::MeshEntityData::getClassTypeInfo(),
		&korvane::mesh::BlendMeshResource::getClassTypeInfo(),
		&korvane::mesh::IndoorMeshResource::getClassTypeInfo(),
		&korvane::mesh::InstanceMeshResource::getClassTypeInfo(),
		&korvane::mesh::SkinnedMeshResource::getClassTypeInfo(),
		&korvane::mesh::StaticMeshResource::getClassTypeInfo(),
		&korvane::mesh::StreamMeshResource::getClassTypeInfo(),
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
		&korvane::spray::DragModifier::getClassTypeInfo(),
		&korvane::spray::GravityModifier::getClassTypeInfo(),
		&korvane::spray::IntegrateModifier::getClassTypeInfo(),
		&korvane::spray::PlaneCollisionModifier::getClassTypeInfo(),
		&korvane::spray::SizeModifier::getClassTypeInfo(),
		&korvane::spray::VortexModifier::getClassTypeInfo(),
		&korvane::spray::BoxSource::getClassTypeInfo(),
		&korvane::spray::ConeSource::getClassTypeInfo(),
		&korvane::spray::DiscSource::getClassTypeInfo(),
		&korvane::spray::PointSetSource::getClassTypeInfo(),
		&korvane::spray::PointSource::getClassTypeInfo(),
		&korvane::spray::QuadSource::getClassTypeInfo(),
		&korvane::spray::SphereSource::getClassTypeInfo(),
		&korvane::spray::SplineSource::getClassTypeInfo(),
		&korvane::world::NullEntityData::getClassTypeInfo(),
		&korvane::theater::TheaterControllerData::getClassTypeInfo(),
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
	// Handing each record to a function gives its address a use; a local table that nothing read
	// could be optimised away, and the references with it. The loop takes its length from the
	// table, so a new entry needs no count changed.
	for (const korvane::TypeInfo* type : types)
		korvane::forceLinkType(*type);
}

// Lists one implementation for each replaceable part: rendering, sound, online sessions, physics
// and scripting. These classes tie the program to particular libraries, such as XAudio2, Steam,
// Bullet and Lua, which is why they stay out of the stored types above. A program that offers
// another implementation for a part has to get that class linked in the same way before a setting
// can name it.
void registerPlatformTypes()
{
	// The table holds addresses of type records, not instances: no renderer, sound driver or
	// physics manager is created here.
	const korvane::TypeInfo* const types[] = {
		&korvane::render::RenderSystemWin32::getClassTypeInfo(),
		&korvane::sound::SoundDriverXAudio2::getClassTypeInfo(),
		&korvane::online::SessionManagerSteam::getClassTypeInfo(),
		&korvane::physics::PhysicsManagerBullet::getClassTypeInfo(),
		&korvane::script::ScriptManagerLua::getClassTypeInfo(),
	};
	// As with the stored types, the call is what keeps the references in use.
	for (const korvane::TypeInfo* type : types)
		korvane::forceLinkType(*type);
}

}
