// The page's one state: the files it has been given. Every panel reads it;
// the files panel sets it.

/** The file named on the command line, the dynamic file /D opens after a static one, or a scene's files. */
export const chosen = { main: null, dynamic: null, scene: null };
