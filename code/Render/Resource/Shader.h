#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Core/Math/Matrix44.h"
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Resource/ResourceRef.h"

namespace korvane::render
{

class IProgram;
class IRenderView;
class ITexture;
struct Primitives;

/*! The programs of one shader resource, grouped into techniques and, inside a technique, into
 * combinations chosen by boolean switches. Drawing code picks a technique and sets switches and
 * values right before each use; the shader then draws with the one program whose combination
 * value equals the switches masked by the technique, or draws nothing when none does.
 *
 * Selection state is shared by every user of the shader, and there is no lock: it is changed and
 * drawn by the thread that renders.
 */
class Shader : public Object
{
	KORVANE_RTTI_CLASS;

public:
	struct Combination
	{
		uint32_t value = 0;
		Ref<IProgram> program;
	};

	struct Technique
	{
		uint32_t mask = 0;
		std::vector<Combination> combinations;
	};

	~Shader() override;

	//! Selects the technique of that handle (none when the shader has no such technique).
	void setTechnique(int32_t handle);

	bool hasTechnique(int32_t handle) const;

	//! Sets or clears the switch's bit; a switch the shader does not know has bit 0.
	void setCombination(int32_t handle, bool on);

	void setTextureParameter(const std::wstring& name, const resource::ResourceRef<ITexture>& texture);

	void setTextureParameter(int32_t handle, const resource::ResourceRef<ITexture>& texture);

	//! Hands the texture table to the current program and draws; nothing without a program.
	void draw(IRenderView* renderView, const Primitives& primitives);

	//! Destroys every program; the texture table and the switch bits stay.
	void destroy();

	/*! The values go to the program selected now; a later switch may select another program,
	 * which keeps its own values.
	 */
	void setFloatParameter(int32_t handle, float value);

	void setFloatArrayParameter(int32_t handle, const float* values, int32_t length);

	void setVectorParameter(int32_t handle, const Vector4& value);

	void setVectorArrayParameter(int32_t handle, const Vector4* values, int32_t length);

	void setMatrixParameter(int32_t handle, const Matrix44& value);

	void setMatrixArrayParameter(int32_t handle, const Matrix44* values, int32_t length);

	void setStencilReference(uint32_t value);

	/*! The switch's bit; a handle not yet known is added with bit 0. Parameter lists and the
	 * factory use it.
	 */
	uint32_t getParameterBit(int32_t handle);

	//! Gives a switch its bit (the factory fills the table from the resource).
	void setParameterBit(int32_t handle, uint32_t bit);

	//! The technique of that handle, added empty (mask 0) when missing.
	Technique& addTechnique(int32_t handle);

	uint32_t getCombination() const { return m_combination; }

	IProgram* getCurrentProgram() const { return m_currentProgram.ptr(); }

private:
	std::map<int32_t, Technique> m_techniques;
	std::map<int32_t, uint32_t> m_parameterBits;
	uint32_t m_combination = 0;
	Technique* m_currentTechnique = nullptr;
	Ref<IProgram> m_currentProgram;
	std::map<int32_t, resource::ResourceRef<ITexture>> m_textures;

	void selectProgram();
};

}
