#pragma once

namespace korvane::render
{
class ProgramParameters;
}

namespace korvane::mesh
{

/*! Lets a game object add its own shader parameters to each render block of a mesh entity,
 * after the mesh has written its own. Not reference counted; the entity does not own it.
 */
class IMeshParameterCallback
{
public:
	virtual void setParameters(render::ProgramParameters* programParameters) = 0;

protected:
	~IMeshParameterCallback() = default;
};

}
