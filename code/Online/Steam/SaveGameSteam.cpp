#include <vector>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Online/Steam/SaveGameSteam.h"
#include "Platform/Steam/SteamApi.h"

namespace korvane::online
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.online.SaveGameSteam", SaveGameSteam, ISaveGame)

SaveGameSteam::SaveGameSteam(const std::wstring& name)
:	m_name(name)
{
}

std::wstring SaveGameSteam::getName() const
{
	return m_name;
}

Ref<ISerializable> SaveGameSteam::getAttachment() const
{
	return getAttachment(ISerializable::getClassTypeInfo());
}

bool SaveGameSteam::readFile(const std::string& fileName, std::vector<uint8_t>& outBytes)
{
	const int32_t size = SteamRemoteStorage()->GetFileSize(fileName.c_str());
	if (size <= 0)
		return false;
	outBytes.assign(size_t(size), 0);
	return SteamRemoteStorage()->FileRead(fileName.c_str(), outBytes.data(), size) == size;
}

Ref<ISerializable> SaveGameSteam::getAttachment(const TypeInfo& rootType) const
{
	std::vector<uint8_t> buffer;
	if (!readFile(core::wideToNarrow(m_name), buffer))
		return nullptr;

	// The binary serializer trusts no count it reads beyond the bytes present, so a damaged
	// or foreign file costs no more memory than its own size.
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	// The root's type is checked before the object is created, so a foreign file makes nothing.
	Ref<ISerializable> object;
	{
		BinarySerializer serializer(stream);
		Object* root = nullptr;
		if (serializer >> ObjectRefMember<>(L"object", root, &rootType))
			object = checkedCast<ISerializable>(root);
	}
	if (!object)
	{
		log::error << L"Unable to read save game \"" << m_name << L"\"; not a serialized object, foreign or corrupt" << Endl;
		return nullptr;
	}
	if (stream->available() != 0)
	{
		log::error << L"Unable to read save game \"" << m_name << L"\"; " << stream->available() << L" bytes after the object, foreign or corrupt" << Endl;
		return nullptr;
	}
	return object;
}

}
