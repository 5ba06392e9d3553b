#pragma once

#include <cstdint>
#include <vector>

namespace korvane::render
{

// The API-neutral value types every render interface shares. Enumerators keep
// the numbers the serialized data stores.

enum TextureFormat : int32_t
{
	TfInvalid = 0,
	TfR8 = 1,
	TfR8G8B8A8 = 2,
	TfR16G16B16A16F = 3,
	TfR32G32B32A32F = 4,
	TfR16G16F = 5,
	TfR32G32F = 6,
	TfR16F = 7,
	TfR32F = 8,
	TfDXT1 = 9,
	TfDXT2 = 10,
	TfDXT3 = 11,
	TfDXT4 = 12,
	TfDXT5 = 13
};

enum IndexType : int32_t
{
	ItUInt16 = 0,
	ItUInt32 = 1
};

enum PrimitiveType : int32_t
{
	PtPoints = 0,
	PtLineStrip = 1,
	PtLines = 2,
	PtTriangleStrip = 3,
	PtTriangles = 4
};

enum DataUsage : int32_t
{
	DuPosition = 0,
	DuNormal = 1,
	DuTangent = 2,
	DuBinormal = 3,
	DuColor = 4,
	DuCustom = 5
};

enum DataType : int32_t
{
	DtFloat1 = 0,
	DtFloat2 = 1,
	DtFloat3 = 2,
	DtFloat4 = 3,
	DtByte4 = 4,
	DtByte4N = 5,
	DtShort2 = 6,
	DtShort4 = 7,
	DtShort2N = 8,
	DtShort4N = 9,
	DtHalf2 = 10,
	DtHalf4 = 11
};

// Bits of IRenderView::clear's mask.
enum ClearMask : uint32_t
{
	ClearColor = 1,
	ClearDepth = 2,
	ClearStencil = 4
};

struct VertexElement
{
	DataUsage usage = DuPosition;
	DataType type = DtFloat1;
	uint32_t offset = 0;
	uint32_t index = 0;

	VertexElement() = default;

	VertexElement(DataUsage usage_, DataType type_, uint32_t offset_, uint32_t index_ = 0)
		: usage(usage_), type(type_), offset(offset_), index(index_)
	{
	}

	bool operator==(const VertexElement&) const = default;
};

struct Color4f
{
	float red = 0.0f;
	float green = 0.0f;
	float blue = 0.0f;
	float alpha = 0.0f;
};

// Same layout as the Direct3D 9 viewport record.
struct Viewport
{
	int32_t left = 0;
	int32_t top = 0;
	int32_t width = 0;
	int32_t height = 0;
	float nearZ = 0.0f;
	float farZ = 1.0f;

	bool operator==(const Viewport&) const = default;
};

// One draw: offset is the first vertex (or first index when indexed), count the
// number of primitives; minIndex and maxIndex bound the vertices indices reach.
struct Primitives
{
	PrimitiveType type = PtTriangles;
	bool indexed = false;
	int32_t offset = 0;
	int32_t count = 0;
	int32_t minIndex = 0;
	int32_t maxIndex = 0;
};

struct DisplayMode
{
	uint32_t width = 0;
	uint32_t height = 0;
	uint16_t refreshRate = 0;
	uint16_t colorBits = 0;
};

struct Lock
{
	uint32_t pitch = 0;
	void* bits = nullptr;
};

struct TextureInitialData
{
	const void* data = nullptr;
	uint32_t pitch = 0;
	uint32_t slicePitch = 0;
};

struct SimpleTextureCreateDesc
{
	int32_t width = 0;
	int32_t height = 0;
	int32_t mipCount = 0;
	TextureFormat format = TfInvalid;
	bool immutable = false;
	TextureInitialData initialData[16];
};

// initialData holds side × mipCount + level: the levels of one side follow each other.
struct CubeTextureCreateDesc
{
	int32_t side = 0;
	int32_t mipCount = 0;
	TextureFormat format = TfInvalid;
	bool immutable = false;
	TextureInitialData initialData[6 * 16];
};

struct VolumeTextureCreateDesc
{
	int32_t width = 0;
	int32_t height = 0;
	int32_t depth = 0;
	int32_t mipCount = 0;
	TextureFormat format = TfInvalid;
	bool immutable = false;
	TextureInitialData initialData[16];
};

struct RenderTargetSetCreateDesc
{
	int32_t count = 0;
	int32_t width = 0;
	int32_t height = 0;
	int32_t multiSample = 0;
	bool depthStencil = false;
	TextureFormat targets[8] = { TfInvalid, TfInvalid, TfInvalid, TfInvalid, TfInvalid, TfInvalid, TfInvalid, TfInvalid };
};

struct RenderSystemCreateDesc
{
	const wchar_t* windowTitle = nullptr;
	float mipBias = 0.0f;
	int32_t maxAnisotropy = 1;
};

struct RenderViewDefaultDesc
{
	uint16_t depthBits = 16;
	uint16_t stencilBits = 4;
	int32_t multiSample = 0;
	bool waitVBlank = false;
	DisplayMode displayMode;
	bool fullScreen = false;
};

// A view inside a window the caller owns; the handle is the platform's window handle.
struct RenderViewEmbeddedDesc
{
	uint16_t depthBits = 16;
	uint16_t stencilBits = 4;
	int32_t multiSample = 0;
	bool waitVBlank = false;
	void* window = nullptr;
};

using VertexElements = std::vector<VertexElement>;

uint32_t getDataSize(DataType type);

// The largest offset plus data size over the elements; 0 for none.
uint32_t getVertexSize(const VertexElements& elements);

VertexElements::const_iterator findVertexElement(const VertexElements& elements, DataUsage usage, uint32_t index);

}
