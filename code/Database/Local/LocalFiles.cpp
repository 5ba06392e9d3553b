/*
 * Holds the file rules of the folder database: how an instance path becomes file names, how files
 * are replaced and read back, and which names and paths are accepted. Objects are serialized to
 * memory, written beside the old file and moved into its place; reading tells the form from the
 * first bytes and not from the extension. Paths are checked in two ways: resolveLinkPath and
 * isEntryOf compare text, while staysInside asks the system where symbolic links lead.
 */
#include "Database/Local/LocalFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>
#include "Core/Io/BufferedStream.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/FileSystem.h"
#include "Core/Io/NativeVolume.h"
#include "Core/System/NativeString.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Misc/String.h"
#include "Database/Local/CommitJournal.h"
#include "Database/Local/LocalFileLink.h"
#include "Database/Local/LocalInstanceMeta.h"
#include "Database/Local/RootFolder.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

namespace korvane::db
{

// The ending is added to the text, not set as an extension, so a dot in the name is kept:
// "Rock.v2" gives "Rock.v2.xdm".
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

Path getReplacementPath(const Path& filePath)
{
	return Path(filePath.getPathName() + L".new~");
}

bool replaceFile(const Path& filePath, const std::function<bool(IStream* stream)>& write)
{
	FileSystem& fileSystem = FileSystem::getInstance();
	const Path replacementPath = getReplacementPath(filePath);
	// One left by a process that died writing it; removed, a link in its place is not followed.
	if (fileSystem.exist(replacementPath) && !fileSystem.remove(replacementPath))
		return false;

	Ref<IStream> stream = fileSystem.open(replacementPath, OpenWrite);
	if (!stream)
		return false;
	const bool written = write(stream);
	// Closed before the move, so that the content is complete and the file no longer held open
	// when it takes its place.
	stream->close();

	// The destination comes first. After a failed write the move is not tried, so the old file
	// stays and only the replacement is removed.
	if (written && fileSystem.move(filePath, replacementPath))
		return true;
	fileSystem.remove(replacementPath);
	return false;
}

bool serializeObject(ISerializable* object, bool binary, std::vector<uint8_t>& outBytes)
{
	Ref<IStream> memoryStream = new DynamicMemoryStream(&outBytes, false, true);
	return binary ? BinarySerializer(memoryStream).writeObject(object) : xml::XmlSerializer(memoryStream).writeObject(object);
}

bool writeObjectFile(ISerializable* object, const Path& filePath, bool binary)
{
	// Serialized aside first, so that a file that does not take every byte is seen.
	std::vector<uint8_t> bytes;
	if (!serializeObject(object, binary, bytes))
		return false;
	return replaceFile(filePath, [&](IStream* stream) {
		// A short write, say 900 of 1000 bytes, answers false and makes replaceFile drop the new
		// file; an empty buffer counts as written.
		return bytes.empty() || stream->write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
	});
}

namespace
{

// Accepts null, so that callers can pass on the result of an open unchecked, and closes the stream
// it was given on every way out.
Ref<ISerializable> readObjectStream(IStream* stream)
{
	if (!stream)
		return nullptr;

	Ref<IStream> bufferedStream = new BufferedStream(stream);
	uint8_t head[5];
	// A file shorter than five bytes gives null. The seek goes back to the start because the
	// deserializer needs the five bytes too.
	if (bufferedStream->read(head, sizeof(head)) != int32_t(sizeof(head)) || bufferedStream->seek(IStream::SeekSet, 0) != 0)
	{
		stream->close();
		return nullptr;
	}

	Ref<ISerializable> object;
	// XML has to begin with exactly these bytes; with a blank or a byte-order mark in front the
	// file is read as binary.
	if (std::memcmp(head, "<?xml", 5) == 0)
		object = xml::XmlDeserializer(bufferedStream).readObject();
	else
		object = BinarySerializer(bufferedStream).readObject();
	stream->close();
	return object;
}

}

Ref<ISerializable> readObjectFile(const Path& filePath)
{
	return readObjectStream(FileSystem::getInstance().open(filePath, OpenRead));
}

Ref<ISerializable> readObjectFile(RootFolder* root, const Path& filePath)
{
	return readObjectStream(root->openRead(filePath));
}

Ref<LocalInstanceMeta> readInstanceMeta(RootFolder* root, const Path& filePath)
{
	return checkedCast<LocalInstanceMeta>(readObjectFile(root, filePath));
}

Ref<LocalFileLink> readFileLink(RootFolder* root, const Path& filePath)
{
	return checkedCast<LocalFileLink>(readObjectFile(root, filePath));
}

bool isSafeName(const std::wstring& name)
{
	if (name.empty() || name == L".")
		return false;
	// Refused anywhere in the name, not only as the whole of it: "a..b" and "x$(HOME)" fail, "a.b"
	// passes.
	if (name.find(L"..") != std::wstring::npos || name.find(L"$(") != std::wstring::npos)
		return false;
	for (wchar_t character : name)
	{
		if (character == L'/' || character == L'\\' || character == L':' || character < 0x20)
			return false;
	}
	return true;
}

bool isFreeName(const std::wstring& name)
{
	// Letter case ignored: on a folder that ignores it the names would meet all the same.
	return isSafeName(name) && core::compareIgnoreCase(name, CommitJournal::FileName) != 0;
}

bool resolveLinkPath(const std::wstring& linkText, const Path& rootPath, Path& outPath)
{
	// Asked of the raw text, because the reference would be gone once the path is expanded.
	if (linkText.empty() || linkText.find(L"$(") != std::wstring::npos)
		return false;

	const Path linked = FileSystem::getInstance().getAbsolutePath(Path(linkText));
	const std::wstring text = linked.getPathName();
	// Looks at each part between slashes: "a/../b" fails at its second part, while "a..b" is an
	// ordinary name here. After the last part start becomes size + 1, which ends the loop.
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
	// With the root "/db", the text "/db/x" passes; "/db" and "/db/" are too short, and "/dbx/y"
	// has no slash after the root.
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
	// Whatever follows the folder is the name, so a deeper path such as "sub/x" fails isSafeName
	// by its slash. outName is set even then and counts only when the result is true.
	outName = text.substr(folder.size() + 1);
	return isSafeName(outName);
}

std::string resolveFolder(const Path& folderPath)
{
	std::string resolved;
	const Ref<IVolume> volume = FileSystem::getInstance().getVolume(folderPath);
	const NativeVolume* nativeVolume = checkedCast<NativeVolume>(volume.ptr());
	if (!nativeVolume)
		return resolved;
	// Given a null buffer, realpath allocates the result, which must be released with free.
	if (char* real = ::realpath(core::wideToNative(nativeVolume->getSystemPath(folderPath)).c_str(), nullptr))
	{
		resolved = real;
		std::free(real);
	}
	return resolved;
}

bool staysInside(const Path& path, const std::string& resolvedFolder)
{
	const Ref<IVolume> volume = FileSystem::getInstance().getVolume(path);
	const NativeVolume* nativeVolume = checkedCast<NativeVolume>(volume.ptr());
	if (!nativeVolume)
		return volume != nullptr;
	// resolveFolder answers empty when it fails. An empty prefix would match every absolute path
	// in the comparison at the end.
	if (resolvedFolder.empty())
		return false;

	// The part that does not exist yet holds no link; the rest is resolved by the system.
	std::string existing = core::wideToNative(nativeVolume->getSystemPath(path));
	// Cuts off last parts until something exists: for "/db/a/b" with only "/db" present, two parts
	// go. lstat also finds a link that leads nowhere, so the loop stops there and realpath then
	// fails on it; stat would step past it.
	for (;;)
	{
		struct stat info;
		if (::lstat(existing.c_str(), &info) == 0)
			break;
		// Another error, such as a denied folder, does not show that the part is missing, so the
		// path is refused.
		if (errno != ENOENT)
			return false;
		const size_t slash = existing.rfind('/');
		const std::string last = existing.substr(slash == std::string::npos ? 0 : slash + 1);
		// Cutting off ".." would leave the folder before it and not that folder's parent, so a
		// missing ".." or "." ends the search.
		if (slash == std::string::npos || slash == 0 || last == ".." || last == ".")
			return false;
		existing.resize(slash);
	}

	char* real = ::realpath(existing.c_str(), nullptr);
	if (!real)
		return false;
	const std::string resolved = real;
	std::free(real);
	// The prefix has to end at a separator: for "/db", "/db/x" stays and "/dbx" leaves. "/"
	// already ends in one, hence its own case.
	return resolved == resolvedFolder || (resolved.size() > resolvedFolder.size() && resolved.compare(0, resolvedFolder.size(), resolvedFolder) == 0
		&& (resolved[resolvedFolder.size()] == '/' || resolvedFolder == "/"));
}

}
