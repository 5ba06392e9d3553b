#include "Database/Local/LocalFiles.h"

#include <cstring>
#include "Core/Io/BufferedStream.h"
#include "Core/Io/FileSystem.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Database/Local/LocalFileLink.h"
#include "Database/Local/LocalInstanceMeta.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

namespace korvane::db
{

Path getInstanceMetaPath(const Path& instancePath)
{
	return Path(instancePath.getPathName() + L".xdm");
}

Path getInstanceObjectPath(const Path& instancePath)
{
	return Path(instancePath.getPathName() + L".xdi");
}

Path getInstanceDataPath(const Path& instancePath, const std::wstring& dataName)
{
	return Path(instancePath.getPathName() + L"_" + dataName + L".xdd");
}

bool writeObjectFile(ISerializable* object, const Path& filePath, bool binary)
{
	Ref<IStream> stream = FileSystem::getInstance().open(filePath, OpenWrite);
	if (!stream)
		return false;

	bool result;
	{
		Ref<IStream> bufferedStream = new BufferedStream(stream);
		if (binary)
			result = BinarySerializer(bufferedStream).writeObject(object);
		else
			result = xml::XmlSerializer(bufferedStream).writeObject(object);
		bufferedStream->flush();
	}
	stream->close();
	return result;
}

Ref<ISerializable> readObjectFile(const Path& filePath)
{
	Ref<IStream> stream = FileSystem::getInstance().open(filePath, OpenRead);
	if (!stream)
		return nullptr;

	Ref<IStream> bufferedStream = new BufferedStream(stream);
	uint8_t head[5];
	if (bufferedStream->read(head, sizeof(head)) != int32_t(sizeof(head)) || bufferedStream->seek(IStream::SeekSet, 0) != 0)
	{
		stream->close();
		return nullptr;
	}

	Ref<ISerializable> object;
	if (std::memcmp(head, "<?xml", 5) == 0)
		object = xml::XmlDeserializer(bufferedStream).readObject();
	else
		object = BinarySerializer(bufferedStream).readObject();
	stream->close();
	return object;
}

Ref<LocalInstanceMeta> readInstanceMeta(const Path& filePath)
{
	return checkedCast<LocalInstanceMeta>(readObjectFile(filePath));
}

Ref<LocalFileLink> readFileLink(const Path& filePath)
{
	return checkedCast<LocalFileLink>(readObjectFile(filePath));
}

bool isSafeName(const std::wstring& name)
{
	if (name.empty() || name == L".")
		return false;
	if (name.find(L"..") != std::wstring::npos || name.find(L"$(") != std::wstring::npos)
		return false;
	for (wchar_t character : name)
	{
		if (character == L'/' || character == L'\\' || character == L':' || character < 0x20)
			return false;
	}
	return true;
}

bool resolveLinkPath(const std::wstring& linkText, const Path& rootPath, Path& outPath)
{
	if (linkText.empty() || linkText.find(L"$(") != std::wstring::npos)
		return false;

	const Path linked = FileSystem::getInstance().getAbsolutePath(Path(linkText));
	const std::wstring text = linked.getPathName();
	for (size_t start = 0; start <= text.size();)
	{
		size_t end = text.find(L'/', start);
		if (end == std::wstring::npos)
			end = text.size();
		if (text.compare(start, end - start, L"..") == 0 && end - start == 2)
			return false;
		start = end + 1;
	}

	const std::wstring root = rootPath.getPathName();
	if (text.size() <= root.size() + 1 || text.compare(0, root.size(), root) != 0 || text[root.size()] != L'/')
		return false;

	outPath = linked;
	return true;
}

bool isEntryOf(const Path& entryPath, const Path& folderPath, std::wstring& outName)
{
	// The listing's raw text: a name holding "$(" or ":" reads as another place once resolved.
	const std::wstring& text = entryPath.getText();
	const std::wstring folder = folderPath.getPathName();
	if (text.size() <= folder.size() + 1 || text.compare(0, folder.size(), folder) != 0 || text[folder.size()] != L'/')
		return false;
	outName = text.substr(folder.size() + 1);
	return isSafeName(outName);
}

}
