#version 330 core
// One colour per trace; its alpha fades older captures.
uniform vec4 u_color;

out vec4 fragColor;

void main()
{
    fragColor = u_color;
}
