#pragma once

#include <functional>
#include <string>
#include <vector>
#include "Core/Io/IStream.h"
#include "Core/Io/Path.h"
#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::db
{

class LocalFileLink;
class LocalInstanceMeta;
class RootFolder;

//! The instance path followed by ".xdm".
Path getInstanceMetaPath(const Path& instancePath);

//! The instance path followed by ".xdi".
Path getInstanceObjectPath(const Path& instancePath);

//! The instance path, "_", the stream name and ".xdd".
Path getInstanceDataPath(const Path& instancePath, const std::wstring& dataName);

//! Where a file's new content is written before it takes the file's place: its path text and ".new~".
Path getReplacementPath(const Path& filePath);

/*! Gives the file new content in one step: `write` fills a file beside it (getReplacementPath),
 * which then takes the file's place, so that no reader, and no process killed meanwhile, ever
 * leaves the file half written. False, with the file as it was, when writing or the move fails.
 */
bool replaceFile(const Path& filePath, const std::function<bool(IStream* stream)>& write);

//! The object as the top-level "object", in the binary form when asked, else as XML.
bool serializeObject(ISerializable* object, bool binary, std::vector<uint8_t>& outBytes);

//! Writes the object as the top-level "object", in the binary form when asked, else as XML, replacing the file whole.
bool writeObjectFile(ISerializable* object, const Path& filePath, bool binary);

//! Reads either form: a file that begins with "<?xml" is XML. Null when it cannot be read.
Ref<ISerializable> readObjectFile(const Path& filePath);

//! The same for a file of a database folder, reached from its root (see RootFolder).
Ref<ISerializable> readObjectFile(RootFolder* root, const Path& filePath);

Ref<LocalInstanceMeta> readInstanceMeta(RootFolder* root, const Path& filePath);

Ref<LocalFileLink> readFileLink(RootFolder* root, const Path& filePath);

/*! A group, instance or data-stream name that stays where it is put: not empty, and holding no
 * separator, "..", ":", "$(" (which a path would expand from the environment) or control character.
 */
bool isSafeName(const std::wstring& name);

//! A safe name that is not the commit journal's, whose place a group or instance would take.
bool isFreeName(const std::wstring& name);

/*! The path a link file stands for, when it lies inside the root folder: no environment
 * reference, no ".." step, and below the root once made absolute. False otherwise.
 */
bool resolveLinkPath(const std::wstring& linkText, const Path& rootPath, Path& outPath);

//! Whether a listed entry's text is exactly the folder, "/" and a safe name (the name is returned).
bool isEntryOf(const Path& entryPath, const Path& folderPath, std::wstring& outName);

//! The folder as the system finds it, every symbolic link on its way followed; empty when it cannot be.
std::string resolveFolder(const Path& folderPath);

/*! Whether the path stays in the resolved folder (or is it) once the system follows every
 * symbolic link on its way, its last part included: the longest part of it that exists must
 * resolve there, and a link that leads nowhere counts as leaving. Paths outside the machine's
 * own file tree hold no links and stay.
 */
bool staysInside(const Path& path, const std::string& resolvedFolder);

}
