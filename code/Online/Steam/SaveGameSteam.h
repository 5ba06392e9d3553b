#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Online/ISaveGame.h"

namespace korvane::online
{

/*! A file of the game's remote storage holding one object in the binary serialization form,
 * exactly as the serializer wrote it (no header of its own).
 */
class SaveGameSteam : public ISaveGame
{
	KORVANE_RTTI_CLASS;

public:
	explicit SaveGameSteam(const std::wstring& name);

	std::wstring getName() const override;

	/*! Null without a message for a missing, empty or short file. A file whose bytes are not
	 * one whole serialized object, ending where the file ends, was not written by this game
	 * or is damaged: it is refused with an error line.
	 */
	Ref<ISerializable> getAttachment() const override;

	Ref<ISerializable> getAttachment(const TypeInfo& rootType) const override;

	//! The whole file of that remote-storage name; false for a missing, empty or short one.
	static bool readFile(const std::string& fileName, std::vector<uint8_t>& outBytes);

private:
	std::wstring m_name;
};

}
