/*
 * Maps a shader role to its GUID by parsing a table of texts on the first lookup and indexing the
 * parsed array after that.
 */
#include "Flash/Acc/AccShaders.h"

#include <array>

namespace korvane::flash
{
namespace
{

// Indexed by AccShaderRole, so the order must match the enum. A role added there without a text
// here would leave a null pointer for parseGuids.
const wchar_t* const GuidTexts[AsShaderCount] = {
	L"{4F6F6CCE-97EC-624D-96B7-842F1D99D060}",
	L"{049F4B08-1A54-DB4C-86CC-B533BCFFC65D}",
	L"{D46877B9-0F90-3A42-AB2D-7346AA607233}",
	L"{5CDDBEC8-1629-0A4E-ACE5-C8186072D694}",
	L"{8DCBCF05-4640-884E-95AC-F090510788F4}",
	L"{57F6F4DF-F4EE-6740-907C-027A3A2596D7}",
	L"{A8BC2D03-EB52-B744-8D4B-29E39FF0B4F5}",
	L"{C8FEF24B-D775-A14D-9FF3-E34A17495FB4}",
	L"{1EDAAA67-1E02-8A49-B857-14D7812C96D6}",
	L"{10426D17-CF0A-4849-A207-24F101A78459}",
	L"{2EDC5E1B-562D-9F46-9E3C-474729FB078E}",
	L"{98A59F6A-1D90-144C-B688-4CEF382453F2}",
};

std::array<Guid, AsShaderCount> parseGuids()
{
	std::array<Guid, AsShaderCount> guids;
	for (int32_t i = 0; i < AsShaderCount; ++i)
		guids[i].create(GuidTexts[i]);
	return guids;
}

}

const Guid& getAccShaderGuid(AccShaderRole role)
{
	// Returned by reference for a role out of range, hence static.
	static const Guid s_invalid;
	static const std::array<Guid, AsShaderCount> s_guids = parseGuids();
	return role >= 0 && role < AsShaderCount ? s_guids[role] : s_invalid;
}

}
