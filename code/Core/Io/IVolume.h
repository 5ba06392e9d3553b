#pragma once

#include <cstdint>
#include <string>

#include "Core/Io/File.h"
#include "Core/Io/IStream.h"
#include "Core/Io/Path.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

//! One tree of files that the file system hands operations to.
class IVolume : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! The volume's label; empty when there is none.
	virtual std::wstring getDescription() = 0;

	//! The first record find gives for the path, or null.
	virtual Ref<File> get(const Path& path) = 0;

	//! Appends one record per entry matching the mask (* and ? in the file name); the array's size.
	virtual int32_t find(const Path& mask, RefArray<File>& files) = 0;

	//! Sets the file's attributes from FileFlags bits.
	virtual bool modify(const Path& path, uint32_t flags) = 0;

	//! `mode` holds AccessMode bits; null when the file cannot be opened.
	virtual Ref<IStream> open(const Path& path, uint32_t mode) = 0;

	virtual bool exist(const Path& path) = 0;

	virtual bool remove(const Path& path) = 0;

	//! True also when the directory already exists.
	virtual bool makeDirectory(const Path& path) = 0;

	virtual bool removeDirectory(const Path& path) = 0;

	//! Gives the entry a new name in the same directory.
	virtual bool renameDirectory(const Path& path, const std::wstring& newName) = 0;

	virtual bool setCurrentDirectory(const Path& path) = 0;

	virtual Path getCurrentDirectory() const = 0;
};

}
