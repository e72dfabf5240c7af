#version 330 core
// The quad over the power pane that shows the fading captures' image.
in vec2 a_position;

uniform mat4 u_MVPMatrix;

void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
}
