// The artwork is reached through Qt resources (":/assets/<name>.svg").
