#version 330 core
// Density image and waterfall: the framework's sprite vertex layout
// (position, colour, texture coordinate), already in scene coordinates.
in vec4 a_position;
in vec4 a_color;
in vec2 a_texCoord;

uniform mat4 u_MVPMatrix;

out vec2 v_texCoord;
out vec4 v_color;

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_color = a_color;
}
